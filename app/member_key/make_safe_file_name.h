// File names made from group names: every character that cannot stand in a file name becomes '-'.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::app {

// The longest name kept, in UTF-16 units.
inline constexpr std::size_t kSafeFileNameUnits = 259;

// The first 259 units of the name with every control character, wildcard ('*', '?'), separator
// ('\\', '/', ':') and other reserved character ('"', '<', '>', '|') replaced by a hyphen-minus.
// Blanks, dots and characters beyond ASCII stay. A cut never splits a surrogate pair.
std::u16string MakeSafeFileName(std::u16string_view name);

// The member key's file name of a group: <name>_group.tam, made safe.
std::u16string MemberKeyFileName(std::u16string_view groupName);

} // namespace kestrum::app
