// SHA-256 of a file's bytes streamed through a fixed buffer, so no digest needs memory in
// proportion to the file.
#pragma once

#include <cstdint>

#include "platform/file.h"

namespace kestrum::core::detail {

// Hashes exactly the next `count` bytes from the file's position, then one zero byte when asked.
// false when fewer bytes could be read.
[[nodiscard]] bool DigestFileBytes(platform::File& file, std::uint64_t count, bool appendZeroByte,
                                   std::uint8_t* digest);

// The locked file's rule: from the start, the first `length` bytes, or with the large flag the first
// 1,000,000 bytes and one zero byte.
[[nodiscard]] bool DigestByLockRule(platform::File& file, std::uint64_t length, bool large, std::uint8_t* digest);

} // namespace kestrum::core::detail
