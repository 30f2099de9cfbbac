// The fixed names of the context-menu handler: its class identifier, its handler key name, its verb, and
// the file names by which the handler, Kestrum and the shell host find one another.
#pragma once

#include <string_view>

#include "platform/com/guid.h"

namespace kestrum::shellext {

inline constexpr platform::com::CLSID kHandlerClsid{
    0x3F7D2A91, 0x6C4B, 0x4E85, {0xA1, 0xD3, 0x0B, 0x9E, 0x5C, 0x7F, 0x28, 0x46}};
inline constexpr std::u16string_view kHandlerName = u"Kestrum730";
inline constexpr std::u16string_view kLockVerb = u"KstLock";

// Kestrum's program, in the folder that Default exePath names.
inline constexpr std::u16string_view kKestrumProgramName = u"kestrum";
inline constexpr std::u16string_view kExtensionLibraryName = u"libKestrumExtension.so";
inline constexpr std::u16string_view kShellHostProgramName = u"kestrum-shellhost";

} // namespace kestrum::shellext
