// Unpacking one of the launcher's embedded archives into a folder.
#pragma once

#include <string>

namespace kestrum::update {

enum ExtractZipResult : int {
    kExtractDone = 0,
    kExtractCannotOpen = 1,
    kExtractCorrupt = 2,    // an unreadable directory or entry
    kExtractEmpty = 3,      // no entries
    kExtractItemFailed = 6, // an entry could not be written
    kExtractCloseFailed = 7,
    kExtractBadPath = 8, // the base folder or an entry's path is refused (260 units and more)
};

// Every entry lands in targetFolder under its name; when the first entry's name holds a '/', the part of
// each name before its first '/' is dropped, so an archive of one folder unpacks its contents.
int ExtractZipToFolder(const std::u16string& archive, const std::u16string& targetFolder);

} // namespace kestrum::update
