// Windows-style file attributes over the item's mode bits, type and name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dir_listing.h"

namespace kestrum::platform {

inline constexpr std::uint32_t kFileAttributeReadOnly = 0x01; // no owner write bit
inline constexpr std::uint32_t kFileAttributeHidden = 0x02;   // the name starts with '.'
inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeArchive = 0x20; // every regular file
inline constexpr std::uint32_t kInvalidFileAttributes = 0xFFFFFFFF;

// Follows links, as the item is seen through its name; a dangling link reads as a plain file, so a
// taken name never looks free. kInvalidFileAttributes when the path names nothing.
std::uint32_t GetFileAttributes(const std::u16string& path);

class File;

// Sets the read-only attribute of an open file: every write bit goes.
[[nodiscard]] bool SetReadOnly(const File& file);

// The attributes of an item of that kind, permission bits and name (the last step of its path).
std::uint32_t AttributesOf(EntryKind kind, std::uint32_t mode, std::u16string_view name);

// Only read-only takes effect: setting it removes every write bit, clearing it gives the owner write
// bit back. Hidden is a matter of the name, which the caller chooses, so it is ignored, as are the
// directory and archive bits. A link is never followed (its target stays as it was) and carries no
// attributes of its own: the call succeeds without a change. false when the path names nothing or
// the change is refused.
[[nodiscard]] bool SetFileAttributes(const std::u16string& path, std::uint32_t attributes);

} // namespace kestrum::platform
