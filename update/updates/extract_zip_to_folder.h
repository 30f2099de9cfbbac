// Unpacking one of the launcher's embedded archives into a folder.
#pragma once

#include <cstddef>
#include <string>

namespace kestrum::update {

enum ExtractZipResult : int {
    kExtractDone = 0,
    kExtractCannotOpen = 1,
    kExtractCorrupt = 2, // an unreadable directory or entry
    kExtractEmpty = 3,   // no entries
    // 4 and 5 (an empty entry's times or attributes could not be set) never come: the reader sets both
    // as it writes each entry, and a failure there is kExtractItemFailed.
    kExtractItemFailed = 6, // an entry could not be written
    kExtractCloseFailed = 7,
    kExtractBadPath = 8, // the base folder or an entry's path is refused: too long, or not inside the target
};

// A full path longer than this that names a folder, or nothing yet, is refused: a folder below it
// could not hold a file name.
inline constexpr std::size_t kLongestExtractPath = 247;

// Every entry lands in targetFolder. The part of each name before the position of the first entry's
// first '/' is dropped (nothing when the first entry has none), and so are leading separators and ".."
// steps of what is left; a name that would still leave the target folder is refused.
int ExtractZipToFolder(const std::u16string& archive, const std::u16string& targetFolder);

} // namespace kestrum::update
