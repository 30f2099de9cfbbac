// FindGroupNameForFile: the name of the first group of the table whose key opens a locked file,
// for the file-information dialog. The file is read once, however many groups there are.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrum::core {

// The first used slot, in table order up to the first unused one, whose group ID opens the locked
// file: the answer TestKeyOnFile gives, from one read of the file's digest and trailer. None when
// no group opens it, the table is empty or the file cannot be read as a locked file.
std::optional<std::size_t> FindSlotOpeningFile(const std::u16string& lockedPath);

// That group's name (thread code page to UTF-16, at most 48 characters), or `unknownName`
// (string 262) when there is none.
std::u16string FindGroupNameForFile(const std::u16string& lockedPath, std::u16string_view unknownName);

} // namespace kestrum::core
