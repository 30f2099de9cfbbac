/*
 * File owns one POSIX descriptor. Open and OpenIn both go through OpenAt, which parses an
 * fopen-style mode, opens without following a link, then checks the opened item with fstat. It
 * closes the item again unless every check passes, and share modes become non-blocking flock
 * locks. Read and Write loop over short transfers and EINTR; Write asks WriteAllowance first, so
 * an armed fault cuts it short. Failures are recorded in lastError_, which only OpenAt resets to
 * Ok. A move hands over the descriptor and leaves the source closed.
 */
#include "platform/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/fault_injection.h"
#include "platform/text.h"
#include "platform/tree_walker.h"

namespace kestrum::platform {

namespace {

// `writes` marks a mode that may change the file; `truncates` marks "w", whose truncation OpenAt
// does only after every check.
struct ModeFlags {
    int flags = 0;
    bool writes = false;
    bool truncates = false;
};

// The first character picks the base mode; the rest may only be '+' or 'b', in any order, so "wb+"
// equals "w+b" and "rt" is refused. For example, "a+" gives O_RDWR | O_CREAT | O_APPEND with
// writes true.
bool ParseMode(std::string_view mode, ModeFlags& out) {
    if (mode.empty()) {
        return false;
    }
    bool plus = false;
    for (const char c : mode.substr(1)) {
        if (c == '+') {
            plus = true;
        } else if (c != 'b') {
            return false;
        }
    }
    switch (mode[0]) {
    case 'r':
        out.flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        out.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT;
        out.truncates = true;
        break;
    case 'a':
        out.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        return false;
    }
    // "r" writes only with '+'; "w" and "a" always write.
    out.writes = mode[0] != 'r' || plus;
    return true;
}

} // namespace

File::~File() {
    Reset();
}

// The moved-from object keeps -1, so its destructor closes nothing.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), lastError_(std::exchange(other.lastError_, FileResult::Ok)) {}

File& File::operator=(File&& other) noexcept {
    // The self-check keeps Reset from closing the very descriptor about to be kept.
    if (this != &other) {
        Reset();
        fd_ = std::exchange(other.fd_, -1);
        lastError_ = std::exchange(other.lastError_, FileResult::Ok);
    }
    return *this;
}

void File::Reset() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileResult File::Open(const std::u16string& path, std::string_view mode, FileShare share, FileCreation creation,
                      const ItemIdentity* seen) {
    // AT_FDCWD resolves a relative path against the working folder.
    return OpenAt(AT_FDCWD, ToUtf8(path).c_str(), mode, share, creation, O_NOFOLLOW, seen);
}

FileResult File::OpenIn(const Folder& folder, std::string_view name, std::string_view mode, FileShare share,
                        FileCreation creation, const ItemIdentity* seen) {
    // The temporary std::string lives to the end of the full expression, so its c_str() stays
    // valid for the whole call.
    return OpenAt(folder.Descriptor(), std::string(name).c_str(), mode, share, creation, O_NOFOLLOW, seen);
}

FileResult File::OpenAt(int dirFd, const char* native, std::string_view mode, FileShare share, FileCreation creation,
                        int extraFlags, const ItemIdentity* seen) {
    // Reset comes before mode parsing, so even a refused mode closes the file held before.
    Reset();
    lastError_ = FileResult::Ok;
    ModeFlags parsed;
    if (!ParseMode(mode, parsed)) {
        return lastError_ = FileResult::Failed;
    }
    // Never truncate at open: a read-only or locked file must survive a refused open untouched.
    // An empty file is not truncated at all: on ext4 a truncate to zero makes the close start
    // writeback of everything written since, which stalls the writer of a large new file.
    // O_NONBLOCK keeps a fifo from blocking the open; it is refused below. An open that makes the file
    // meets no fifo.
    const bool makes = creation == FileCreation::New || creation == FileCreation::Fresh;
    // createMode matters only when the open creates the file. The kernel applies the umask to 0666
    // itself, while 0600 is private whatever the umask.
    const bool ownModes = creation == FileCreation::Normal || creation == FileCreation::Fresh;
    const mode_t createMode = ownModes ? 0666 : 0600;
    int flags = parsed.flags | O_CLOEXEC | O_NOFOLLOW | extraFlags;
    // For "w" and "a" without New or Fresh, O_CREAT comes from the mode but without O_EXCL, so an
    // existing file is opened.
    flags |= makes ? O_CREAT | O_EXCL : O_NONBLOCK;
    const int fd = ::openat(dirFd, native, flags, createMode);
    if (fd < 0) {
        return lastError_ = FileResultFromErrno(errno);
    }
    fd_ = fd;
    // fstat looks at what the descriptor reached, not at what the name points to now.
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        lastError_ = FileResultFromErrno(errno);
        Reset();
        return lastError_;
    }
    FileResult refusal = FileResult::Ok;
    // The checks run in order and the first that fails decides. The lock comes before O_NONBLOCK
    // is cleared, and truncation comes last, so every refusal leaves the content intact.
    if (seen != nullptr && (st.st_dev != seen->device || st.st_ino != seen->inode)) {
        refusal = FileResult::Failed;
    } else if (S_ISDIR(st.st_mode)) {
        refusal = FileResult::AccessDenied;
    } else if (!S_ISREG(st.st_mode)) {
        refusal = FileResult::Failed;
    } else if (parsed.writes && (st.st_mode & S_IWUSR) == 0) {
        refusal = FileResult::AccessDenied;
    } else if (share != FileShare::Unlocked &&
               ::flock(fd_, ((parsed.writes || share == FileShare::Exclusive) ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        refusal = errno == EWOULDBLOCK ? FileResult::SharingViolation : FileResultFromErrno(errno);
    } else if (!makes && ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK) != 0) {
        refusal = FileResultFromErrno(errno);
    } else if (!ownModes && (st.st_mode & 07777) != 0600 && ::fchmod(fd_, 0600) != 0) {
        refusal = FileResultFromErrno(errno);
    } else if (parsed.truncates && st.st_size != 0 && ::ftruncate(fd_, 0) != 0) {
        refusal = FileResultFromErrno(errno);
    }
    // Reset closes the descriptor; lastError_ keeps the reason.
    if (refusal != FileResult::Ok) {
        Reset();
        return lastError_ = refusal;
    }
    return FileResult::Ok;
}

// Loops until `count` bytes, end of file or an error; bytes read before an error still count in
// the result.
std::size_t File::Read(void* buffer, std::size_t count) {
    if (fd_ < 0) {
        lastError_ = FileResult::Failed;
        return 0;
    }
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const auto n = ::read(fd_, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            lastError_ = FileResultFromErrno(errno);
            break;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t File::Write(const void* buffer, std::size_t count) {
    if (fd_ < 0) {
        lastError_ = FileResult::Failed;
        return 0;
    }
    FileResult injected = FileResult::Ok;
    // allowed is at most count. With count 100 and an allowance of 40, 40 bytes are written, 40 is
    // returned and lastError_ becomes `injected`.
    const std::size_t allowed = WriteAllowance(count, &injected);
    const auto* in = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < allowed) {
        const auto n = ::write(fd_, in + done, allowed - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            lastError_ = FileResultFromErrno(errno);
            // A real write error returns the bytes written so far, and its errno result, not
            // `injected`, is the one recorded.
            return done;
        }
        done += static_cast<std::size_t>(n);
    }
    if (allowed < count) {
        lastError_ = injected;
    }
    return done;
}

bool File::Seek(std::int64_t offset, SeekOrigin origin) {
    const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    if (fd_ < 0 || ::lseek(fd_, static_cast<off_t>(offset), whence) < 0) {
        // A closed file reports Failed rather than an errno result.
        lastError_ = fd_ < 0 ? FileResult::Failed : FileResultFromErrno(errno);
        return false;
    }
    return true;
}

std::int64_t File::Tell() const {
    // lseek returns -1 on failure, and the cast keeps it -1.
    return fd_ < 0 ? -1 : static_cast<std::int64_t>(::lseek(fd_, 0, SEEK_CUR));
}

std::int64_t File::Size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(st.st_size);
}

bool File::Truncate(std::int64_t size) {
    // A negative size is refused as Failed before ftruncate is called.
    if (fd_ < 0 || size < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        lastError_ = fd_ < 0 || size < 0 ? FileResult::Failed : FileResultFromErrno(errno);
        return false;
    }
    return true;
}

bool File::Flush() {
    // fdatasync flushes the data and the metadata needed to read it back, not timestamps.
    if (fd_ < 0 || ::fdatasync(fd_) != 0) {
        lastError_ = fd_ < 0 ? FileResult::Failed : FileResultFromErrno(errno);
        return false;
    }
    return true;
}

FileResult File::Close() {
    if (fd_ < 0) {
        return FileResult::Failed;
    }
    // The descriptor is gone after close() whatever it reports, so it is never closed twice.
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? FileResult::Ok : (lastError_ = FileResultFromErrno(errno));
}

} // namespace kestrum::platform
