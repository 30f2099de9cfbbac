// The block loops of the small encrypted forms: CBC over a file to its end, 16 bytes at a time,
// moved through a fixed buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cipher/aes.h"
#include "platform/file.h"

namespace kestrum::core::detail {

[[nodiscard]] std::size_t RoundUpToBlocks(std::size_t bytes);

// CBC in place over `bytes` (whole blocks). 0 or -32.
[[nodiscard]] int EncryptBlocks(const AesEncryptSchedule& schedule, std::uint8_t* chain, std::uint8_t* buffer,
                                std::size_t bytes);

// CBC in place over the `got` bytes of `buffer`, which has room for them rounded up to whole blocks;
// the plain bytes (`kept` of them) start at the front, cut by `remaining` as DecryptBlocksToEnd says.
// 0 or -43.
[[nodiscard]] int DecryptBlocks(const AesDecryptSchedule& schedule, std::uint8_t* chain, std::uint64_t& remaining,
                                std::uint8_t* buffer, std::size_t got, std::size_t& kept);

// From the plain file's position to its end, the last block zero-padded. 0, -36, -37 or -32.
[[nodiscard]] int EncryptBlocksToEnd(const AesEncryptSchedule& schedule, std::uint8_t* chain, platform::File& plain,
                                     platform::File& target);

// From the encrypted file's position to its end. `remaining` is the recorded length: a block is cut
// to it when it is 1 to 15, and it shrinks by each block's bytes while it is larger. 0, -36, -43
// or -37.
[[nodiscard]] int DecryptBlocksToEnd(const AesDecryptSchedule& schedule, std::uint8_t* chain, std::uint64_t remaining,
                                     platform::File& encrypted, platform::File& plain);

// Closes a file that was written; a failing close (data that never reached the disk) is a short write.
[[nodiscard]] int CloseWritten(platform::File& file);

} // namespace kestrum::core::detail
