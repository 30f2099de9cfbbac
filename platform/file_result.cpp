/*
 * Folds errno values into FileResult: zero is Ok, and any value not listed falls to Failed.
 */
#include "platform/file_result.h"

#include <cerrno>

namespace kestrum::platform {

FileResult FileResultFromErrno(int error) {
    switch (error) {
    case 0:
        return FileResult::Ok;
    case ENOENT:
    // A file where a folder of the path should be reads as a missing way.
    case ENOTDIR:
        return FileResult::NotFound;
    case EEXIST:
        return FileResult::AlreadyExists;
    case EWOULDBLOCK:
        return FileResult::SharingViolation;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
        return FileResult::AccessDenied;
    // Quota and file-size limits count as a full disk too.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return FileResult::DiskFull;
    case ENOTEMPTY:
        return FileResult::NotEmpty;
    case ENAMETOOLONG:
        return FileResult::TooLong;
    default:
        return FileResult::Failed;
    }
}

} // namespace kestrum::platform
