// Path tests the engines share: letter case set aside, canonical containment, extensions and the
// program's own data folder.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::core {

// ASCII letters compared without regard to case; every other unit as it is.
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b);

// The extension of the last component (FindExtension) equals `extension` (".kvt"), case aside.
bool HasExtension(std::u16string_view path, std::u16string_view extension);

// The absolute path with links resolved as far as the path exists and "." and ".." removed, so
// that two spellings of one item compare equal.
std::u16string CanonicalPath(const std::u16string& path);

// Both name the same item once canonical, case aside.
bool IsSameItem(const std::u16string& a, const std::u16string& b);
// `path` lies below `folder` once both are canonical, case aside (the folder itself is not below).
bool IsBelow(const std::u16string& path, const std::u16string& folder);

// The item is the program's data folder, lies in it or holds it: locking it would pack or delete
// the key store and the job's own work files.
bool TouchesDataFolder(const std::u16string& path);

// The item's own name holds a link. The engines refuse such an item as the folder walker refuses
// links below a folder: another user can plant one where a file of theirs was handed over.
bool IsLinkAtName(const std::u16string& path);

// The code every engine refuses a link at an item's name with, and its message.
inline constexpr int kItemIsLink = -97;
inline constexpr int kStringItemIsLink = 468;

// The path without the extension of its last component.
std::u16string WithoutExtension(std::u16string_view path);

} // namespace kestrum::core
