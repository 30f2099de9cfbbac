// The outcome of a file-system call of the platform layer, told apart as the callers need it.
#pragma once

namespace kestrum::platform {

enum class [[nodiscard]] FileResult{
    Ok,
    NotFound,         // the item or a folder on its way is missing
    AlreadyExists,    // the name is taken (also by a link, dangling or not)
    SharingViolation, // another open of ours holds the file's share lock
    AccessDenied,     // read-only item, a folder where a file is needed, or the system refused
    DiskFull,         // no space or quota left
    NotEmpty,         // a folder that still holds entries
    TooLong,          // the composed path would reach 260 units
    Failed,           // any other failure
};

// Maps an errno value to the closest result.
[[nodiscard]] FileResult FileResultFromErrno(int error);

} // namespace kestrum::platform
