#include "platform/share_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace kestrum::platform {

FileResult LockForChange(const std::string& nativePath, UniqueFd& holder) {
    // O_NONBLOCK: the item may have turned into a fifo since the caller looked at it.
    UniqueFd fd(::open(nativePath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen()) {
        return errno == EACCES ? FileResult::Ok : FileResultFromErrno(errno);
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? FileResult::SharingViolation : FileResultFromErrno(errno);
    }
    holder = std::move(fd);
    return FileResult::Ok;
}

} // namespace kestrum::platform
