#include "platform/named_mutex.h"

#include "platform/folders.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrum::platform {

namespace {

// Byte 0 of the file is locked exclusively by the owner; byte 1 is locked shared by every open handle, so that
// a new handle can tell whether others exist. The content of byte 0 says whether the owner is inside
// (1) or has released (0): a waiter that gets the lock while it reads 1 knows the owner vanished.
constexpr off_t kOwnerByte = 0;
constexpr off_t kHandleByte = 1;
constexpr char kInsideMark = 1;
constexpr char kReleasedMark = 0;
constexpr auto kPollPause = std::chrono::milliseconds(5);

flock ByteLock(short type, off_t byte) {
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    lock.l_pid = 0; // required by the open-file-description commands
    return lock;
}

enum class Try { kTaken, kBusy, kError };

Try TryLock(int fd, short type, off_t byte) {
    flock lock = ByteLock(type, byte);
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) {
        return Try::kTaken;
    }
    return errno == EAGAIN || errno == EACCES ? Try::kBusy : Try::kError;
}

bool LockWaiting(int fd, off_t byte) {
    flock lock = ByteLock(F_WRLCK, byte);
    while (fcntl(fd, F_OFD_SETLKW, &lock) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

void Unlock(int fd, off_t byte) {
    flock lock = ByteLock(F_UNLCK, byte);
    fcntl(fd, F_OFD_SETLK, &lock);
}

// True when another open file description holds a lock that an exclusive lock on the byte would meet.
bool OthersLock(int fd, off_t byte) {
    flock lock = ByteLock(F_WRLCK, byte);
    return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

void WriteMark(int fd, char mark) {
    // A lost mark only changes whether a later waiter reports the mutex as abandoned.
    [[maybe_unused]] const ssize_t written = pwrite(fd, &mark, 1, kOwnerByte);
}

bool ReadsInsideMark(int fd) {
    char mark = kReleasedMark;
    return pread(fd, &mark, 1, kOwnerByte) == 1 && mark == kInsideMark;
}

std::string MutexFilePath(std::u16string_view name) {
    const std::u16string folder = RuntimeFolder();
    return folder.empty() ? std::string() : ToUtf8(folder) + "/" + ToUtf8(name);
}

} // namespace

NamedMutex::~NamedMutex() {
    Close();
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), ownCount_(std::exchange(other.ownCount_, 0)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        ownCount_ = std::exchange(other.ownCount_, 0);
    }
    return *this;
}

bool NamedMutex::IsValidName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") {
        return false;
    }
    if (name.find_first_of(std::u16string_view(u"/\\\0", 3)) != std::u16string_view::npos) {
        return false;
    }
    // Unpaired surrogates would map two names onto one file.
    const std::string utf8 = ToUtf8(name);
    return utf8.size() <= 200 && FromUtf8(utf8) == name;
}

MutexCreateResult NamedMutex::Create(std::u16string_view name, bool initialOwner) {
    Close();
    if (!IsValidName(name)) {
        return MutexCreateResult::kFailed;
    }
    const std::string path = MutexFilePath(name);
    if (path.empty()) {
        return MutexCreateResult::kFailed;
    }
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return MutexCreateResult::kFailed;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        return MutexCreateResult::kFailed;
    }
    bool existed = OthersLock(fd, kHandleByte);
    if (TryLock(fd, F_RDLCK, kHandleByte) != Try::kTaken) {
        close(fd);
        return MutexCreateResult::kFailed;
    }
    if (!existed) {
        switch (TryLock(fd, F_WRLCK, kOwnerByte)) {
        case Try::kTaken:
            if (initialOwner) {
                WriteMark(fd, kInsideMark);
                ownCount_ = 1;
            } else {
                // A new mutex: a mark left by an owner that died while no handle remained means nothing now.
                WriteMark(fd, kReleasedMark);
                Unlock(fd, kOwnerByte);
            }
            break;
        case Try::kBusy:
            // A handle opened at the same moment took it first.
            existed = true;
            break;
        case Try::kError:
            close(fd);
            return MutexCreateResult::kFailed;
        }
    }
    fd_ = fd;
    return existed ? MutexCreateResult::kAlreadyExists : MutexCreateResult::kCreated;
}

MutexWaitResult NamedMutex::Wait(std::uint32_t timeoutMs) {
    if (fd_ < 0) {
        return MutexWaitResult::kFailed;
    }
    if (ownCount_ > 0) {
        ++ownCount_;
        return MutexWaitResult::kAcquired;
    }
    if (timeoutMs == kInfinite) {
        if (!LockWaiting(fd_, kOwnerByte)) {
            return MutexWaitResult::kFailed;
        }
    } else {
        // The kernel's waiting lock has no time limit, so a bounded wait polls.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            const Try attempt = TryLock(fd_, F_WRLCK, kOwnerByte);
            if (attempt == Try::kTaken) {
                break;
            }
            const auto now = std::chrono::steady_clock::now();
            if (attempt == Try::kError) {
                return MutexWaitResult::kFailed;
            }
            if (now >= deadline) {
                return MutexWaitResult::kTimeout;
            }
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPollPause, deadline - now));
        }
    }
    const bool abandoned = ReadsInsideMark(fd_);
    WriteMark(fd_, kInsideMark);
    ownCount_ = 1;
    return abandoned ? MutexWaitResult::kAbandoned : MutexWaitResult::kAcquired;
}

bool NamedMutex::Release() {
    if (ownCount_ == 0) {
        return false;
    }
    if (--ownCount_ == 0) {
        WriteMark(fd_, kReleasedMark);
        Unlock(fd_, kOwnerByte);
    }
    return true;
}

void NamedMutex::Close() {
    if (fd_ >= 0) {
        close(fd_); // drops both locks; an owned mutex is left marked as entered, so it reads as abandoned
        fd_ = -1;
    }
    ownCount_ = 0;
}

bool NamedMutex::IsHeldElsewhere(std::u16string_view name) {
    if (!IsValidName(name)) {
        return false;
    }
    const std::string path = MutexFilePath(name);
    if (path.empty()) {
        return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool held = OthersLock(fd, kOwnerByte);
    close(fd);
    return held;
}

} // namespace kestrum::platform
