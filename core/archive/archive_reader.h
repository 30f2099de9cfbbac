// Reads a ZIP archive entry by entry: what each entry holds (ArchiveItem) and extraction of one
// entry to a file or folder under a base folder, never writing through an existing link.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/archive/archive_item.h"
#include "core/archive/archive_result.h"

struct zlib_filefunc64_def_s;

namespace kestrum::platform {
class Folder;
} // namespace kestrum::platform

namespace kestrum::core {

class ArchiveReader {
public:
    ArchiveReader();
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Opens the archive and reads its central directory. The base folder starts as the current
    // folder with "/" appended (CannotCreate when that reaches 260 units). ReadFailed when the file
    // cannot be opened, Corrupt when it is no readable archive, NotReady when one is already open.
    ArchiveResult Open(const std::u16string& archivePath);
    // The same for an archive held in memory, which must outlive the reader's use of it.
    ArchiveResult Open(std::span<const std::uint8_t> archive);

    // Relative names are extracted below this folder; "/" is appended when it ends in neither "/"
    // nor "\". CannotCreate when the result would reach 260 units, BadArgument for an empty folder.
    ArchiveResult SetBaseFolder(const std::u16string& folder);
    // The same for a folder the caller holds open, whose path is `folder`: entries are made in that
    // very folder, even if its name is taken by something else meanwhile. It must stay open while
    // the reader extracts.
    ArchiveResult SetBaseFolder(const platform::Folder& held, const std::u16string& folder);
    const std::u16string& BaseFolder() const;

    // Index -1 gives the number of entries in item.index. BadArgument for an index out of range or
    // no archive open; Corrupt for an entry whose headers cannot be read. The last item read is kept,
    // so asking for it again reads nothing.
    ArchiveResult GetItem(std::int32_t index, ArchiveItem& item);

    // Writes the entry to `name` below the base folder, every step reached by descriptor and none
    // through a link. A folder entry makes the missing folders; a file entry makes the folders of its
    // path, then the file with the entry's data, times and read-only attribute. An existing file of that name is
    // replaced only once the new content is complete: until then the old one waits under a hidden name and comes back
    // on any failure. CannotCreate when the file or a folder cannot be made, a link, a folder or a read-only file is in
    // the way; DataEnded when the data fails to inflate, ends early or fails its CRC; WriteFailed when writing fails;
    // PasswordRequired for an encrypted entry; BadArgument for a name that would leave the base folder (one that starts
    // with "/" or "\", or has a ".." step), whoever made it, and for an empty one.
    ArchiveResult ExtractItem(std::int32_t index, const std::u16string& name);

    // ExtractItem in two steps, so that several readers of one archive can write its files at once.
    // The first makes the entry's folders (all of a folder entry's) and gives the folder that a file
    // entry goes into with the file's name in it (leaf empty for a folder entry). The second writes
    // the file there, on any reader of the same archive that holds no entry open. ExtractItem's
    // results.
    ArchiveResult ReachEntryFolder(std::int32_t index, const std::u16string& name,
                                   std::shared_ptr<const platform::Folder>& folder, std::string& leaf);
    ArchiveResult ExtractFileInto(const ArchiveItem& item, const platform::Folder& folder, const std::string& leaf);

    // Whether an entry read so far carries ZIP64 fields in either header.
    bool SawZip64() const;

    // Closes the archive: Ok, ReadFailed when closing fails, AlreadyClosed after an earlier Close.
    ArchiveResult Close();

    bool IsOpen() const;

private:
    // The file functions read the archive that `name` stands for, as minizip hands it on.
    ArchiveResult OpenWith(const void* name, zlib_filefunc64_def_s& functions);

    struct State;
    std::unique_ptr<State> state_;
};

} // namespace kestrum::core
