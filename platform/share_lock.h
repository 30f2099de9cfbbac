// The share-lock test of operations that change or remove a file by name (delete, rename, replace).
#pragma once

#include <string>

#include "platform/file_result.h"
#include "platform/unique_fd.h"

namespace kestrum::platform {

// Takes the exclusive share lock of the regular file at `nativePath` without waiting and keeps it in
// `holder` while the caller changes the file. SharingViolation when another open of ours holds a
// lock on it. A file this process may not open at all is not locked by anyone of ours through a
// reading open, so that case passes with no lock held.
[[nodiscard]] FileResult LockForChange(const std::string& nativePath, UniqueFd& holder);

} // namespace kestrum::platform
