/*
 * Writes and reads whole small files with POSIX calls. The writer creates the file exclusively,
 * loops over short writes, then syncs and closes. The reader checks the file's kind, size and,
 * optionally, its owner and mode on the open descriptor, then reads exactly that size.
 */
#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/text.h"
#include "platform/unique_fd.h"

namespace kestrum::platform {

int WriteNewPrivateFile(const std::u16string& path, std::span<const std::uint8_t> bytes) {
    const std::string native = ToUtf8(path);
    // O_EXCL with O_CREAT makes the open fail on any existing entry, so nothing already there is
    // truncated or overwritten.
    UniqueFd fd(::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.IsOpen()) {
        return kPrivateFileFailed;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    // The descriptor is handed to close here so its result can be checked; any failure, a short
    // write included, unlinks the partly written file.
    if (done != bytes.size() || ::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0) {
        ::unlink(native.c_str());
        return kPrivateFileFailed;
    }
    return kPrivateFileDone;
}

int ReadPrivateFile(const std::u16string& path, std::vector<std::uint8_t>& bytes, std::size_t maxBytes,
                    PrivateFileOwner owner) {
    // O_NONBLOCK keeps the open from hanging on a FIFO or device; the S_ISREG check below then
    // refuses it.
    UniqueFd fd(::open(ToUtf8(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen()) {
        return errno == ENOENT ? kPrivateFileMissing : kPrivateFileFailed;
    }
    struct stat info {};
    // Checking with fstat on the open descriptor looks at the very file that is read, not whatever
    // the name points to later.
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        return kPrivateFileFailed;
    }
    if (owner == PrivateFileOwner::kUserOnly && (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)) {
        return kPrivateFileFailed;
    }
    // The read stops at st_size. A read giving 0 before that fails the call, and bytes is assigned
    // only on success.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t got = ::read(fd.Get(), data.data() + done, data.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return kPrivateFileFailed;
        }
        done += static_cast<std::size_t>(got);
    }
    bytes = std::move(data);
    return kPrivateFileDone;
}

} // namespace kestrum::platform
