// Whole small files made new and exclusive, never through a link, and read back only when they are plain
// files: for secrets and for the update tools' private temporary folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kestrum::platform {

enum PrivateFileResult : int {
    kPrivateFileDone = 0,
    kPrivateFileMissing = -1, // nothing of that name (reads only)
    kPrivateFileFailed = -2,  // the name is taken, a link or no plain file is there, refused, too large, or I/O failed
};

// Creates the file (0600) only when nothing of that name exists, a dangling link included, and writes
// all bytes durably; a failed write removes what it made.
[[nodiscard]] int WriteNewPrivateFile(const std::u16string& path, std::span<const std::uint8_t> bytes);

enum class PrivateFileOwner {
    kAny,      // any plain file
    kUserOnly, // owned by this user with no access for group or others, as a key file must be
};

// Reads a plain file of at most maxBytes without following a link at its name.
[[nodiscard]] int ReadPrivateFile(const std::u16string& path, std::vector<std::uint8_t>& bytes, std::size_t maxBytes,
                                  PrivateFileOwner owner = PrivateFileOwner::kAny);

} // namespace kestrum::platform
