// AES-256-CBC over whole buffers of 16-byte blocks, run through the processor's AES instructions
// where it has them and through the table rounds otherwise; both give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cipher/aes.h"
#include "core/cipher/aes_path.h"

namespace kestrum::core {

// `blocks` blocks from in to out (which may be the same buffer), chained from chain, which is left
// holding the last ciphertext block. kBlockNoSchedule when the schedule is unmade: nothing written.
[[nodiscard]] int EncryptCbcBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain,
                                   const AesEncryptSchedule& schedule);
[[nodiscard]] int DecryptCbcBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain,
                                   const AesDecryptSchedule& schedule);

// The same on a chosen path, which must be available: for the tests that hold the paths to each other.
[[nodiscard]] int EncryptCbcBlocksOn(AesPath path, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                                     std::uint8_t* chain, const AesEncryptSchedule& schedule);
[[nodiscard]] int DecryptCbcBlocksOn(AesPath path, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                                     std::uint8_t* chain, const AesDecryptSchedule& schedule);

} // namespace kestrum::core
