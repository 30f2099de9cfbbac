// File: one open binary file, owned and closed exactly once, with fopen-like modes, 64-bit positions,
// read-only enforcement and share locks that stand in for Windows share modes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_result.h"

namespace kestrum::platform {

class Folder;
struct ItemIdentity;

// How other opens of ours may use the file while this one is open. Readers take a shared lock and
// writers an exclusive one (advisory flock); Exclusive takes the exclusive lock even for reading. An
// open that cannot get its lock at once fails with SharingViolation; so does a delete or a rename of
// ours while the lock is held.
enum class FileShare {
    Read,      // others may read along (the default)
    Exclusive, // nobody else may open it: "no sharing"
    Unlocked,  // no share lock: a file just made in a private folder of ours, which no other open reaches
};

// Permissions of a file that the open creates.
enum class FileCreation {
    Normal,  // 0666 less the umask
    Private, // 0600, also forced onto an existing file: for plain images and secrets
    New,     // 0600, and any item already at the name (a planted link included) refuses the open
    Fresh,   // 0666 less the umask, and any item already at the name refuses the open
};

enum class SeekOrigin { Begin, Current, End };

class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Modes: "rb", "wb", "ab", "r+b", "w+b", "a+b" (the 'b' may be left out). No mode follows a link
    // at the name (Failed): a single item is read or written only as what its folder holds, never as
    // what a link planted there points to. Writing modes refuse an existing read-only file (no owner
    // write bit) with AccessDenied before anything is truncated, although the kernel would let root
    // write. A folder gives AccessDenied, a fifo or device Failed. With `seen`, the file must be the
    // item that identity names (Failed otherwise). Any file this object already holds is closed first.
    [[nodiscard]] FileResult Open(const std::u16string& path, std::string_view mode, FileShare share = FileShare::Read,
                                  FileCreation creation = FileCreation::Normal, const ItemIdentity* seen = nullptr);

    // As Open, for the entry `name` of a folder held by descriptor, never following a link there,
    // reading included. With `seen`, the file must be the item that identity names (Failed
    // otherwise), so that an entry swapped since it was looked at is never used.
    [[nodiscard]] FileResult OpenIn(const Folder& folder, std::string_view name, std::string_view mode,
                                    FileShare share = FileShare::Read, FileCreation creation = FileCreation::Normal,
                                    const ItemIdentity* seen = nullptr);

    bool IsOpen() const { return fd_ >= 0; }

    // Bytes read; fewer than asked at the end of the file or on an error (see LastError).
    std::size_t Read(void* buffer, std::size_t count);
    // Bytes written; fewer than asked only on an error (see LastError), such as a full disk.
    std::size_t Write(const void* buffer, std::size_t count);

    [[nodiscard]] bool Seek(std::int64_t offset, SeekOrigin origin);
    std::int64_t Tell() const; // -1 on failure
    std::int64_t Size() const; // -1 on failure
    [[nodiscard]] bool Truncate(std::int64_t size);

    // Nothing is buffered in this object; Flush makes the written data durable (fdatasync), as a file
    // that is renamed into place over a previous one needs.
    [[nodiscard]] bool Flush();

    // Closes once; a second call, or a call on a file never opened, gives Failed.
    [[nodiscard]] FileResult Close();

    // The result of the last failed Open, Read, Write, Seek, Flush or Truncate; Ok when none failed.
    [[nodiscard]] FileResult LastError() const { return lastError_; }

    // For the platform's own helpers (times, attributes of an open file); -1 when closed.
    int Descriptor() const { return fd_; }

private:
    void Reset();
    [[nodiscard]] FileResult OpenAt(int dirFd, const char* native, std::string_view mode, FileShare share,
                                    FileCreation creation, int extraFlags, const ItemIdentity* seen);

    int fd_ = -1;
    FileResult lastError_ = FileResult::Ok;
};

} // namespace kestrum::platform
