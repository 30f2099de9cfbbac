// Writes a packed-folder ZIP archive entry by entry with the fixed header conventions: OEM names,
// extended timestamps, Windows and Unix attribute bits, stored or deflated data.
#pragma once

#include <memory>
#include <string>

#include "core/archive/archive_result.h"

namespace kestrum::platform {
class File;
struct ItemStatus;
} // namespace kestrum::platform

namespace kestrum::core {

class ArchiveWriter {
public:
    // Small files are read and deflated by up to deflateWorkers threads while the entries are
    // appended in their order; the archive's bytes are those of 0 workers, which does it all here.
    explicit ArchiveWriter(unsigned deflateWorkers = DefaultDeflateWorkers());
    ~ArchiveWriter(); // closes an archive still open, finishing it
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Creates the archive, replacing a file of that name, held exclusively until Close. CannotCreate
    // when it cannot be made; NotReady when this writer already has one open.
    ArchiveResult Create(const std::u16string& archivePath);

    // A folder entry; the time of packing is its time. Ok, NameConverted, NameTooLong, BadArgument,
    // WriteFailed, AlreadyFailed, AlreadyClosed.
    ArchiveResult AddFolder(const std::u16string& name);

    // A file entry with the content, times and attributes of sourcePath, streamed in pieces. As
    // AddFolder, plus CannotCreate when the source cannot be opened and ReadFailed when it cannot be
    // read (or outgrows 32-bit sizes); a failure after the entry was begun leaves the writer failed.
    // A small file's data may be read after the call returns: a read or write failure of it is then
    // the result of the next AddFile or of WritePendingEntries (AlreadyFailed, ReadFailed or
    // WriteFailed); AddFolder does not report it.
    // The source is never opened through a link at its name.
    ArchiveResult AddFile(const std::u16string& name, const std::u16string& sourcePath);
    // The same for a source opened already, which the entry takes over; status is what a look at it
    // saw (times, permission bits, size) and the last step of its name gives the hidden attribute.
    ArchiveResult AddFile(const std::u16string& name, platform::File source, const platform::ItemStatus& status);

    // Writes the file entries whose data the workers still hold: Ok, or the failure of one of them
    // (or AlreadyFailed, AlreadyClosed, BadArgument as AddFile). Close does it as well, but tells
    // its failure as the end record's.
    ArchiveResult WritePendingEntries();

    // Writes the central directory and the end record and closes the file. AlreadyFailed after an
    // earlier failure (the file is closed all the same), WriteFailed when finishing fails.
    ArchiveResult Close();

    bool IsOpen() const;

    // One per processor, at most eight.
    static unsigned DefaultDeflateWorkers();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace kestrum::core
