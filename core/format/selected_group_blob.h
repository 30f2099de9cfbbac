// The 512-byte blob of the selected group: 462 bytes of spread group ID as 29 AES-256-CBC blocks
// under the built-in passphrase's key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/cipher/cipher_context.h"

namespace kestrum::core {

inline constexpr std::size_t kSelectedGroupSpreadBytes = 462;
inline constexpr std::size_t kSelectedGroupBlobBytes = 512;

using SelectedGroupBlob = std::array<std::uint8_t, kSelectedGroupBlobBytes>;

enum [[nodiscard]] SelectedGroupBlobResult : int{
    kSelectedGroupBlobDone = 0,
    kSelectedGroupBlobEncryptRefused = -32,
    kSelectedGroupBlobDecryptRefused = -43,
};

// Uses the context's encryption schedule and the random stream; the 29th block is the last 14
// bytes and two zeros. Bytes 504 to 511 of the blob are zero afterwards.
[[nodiscard]] int EncryptSelectedGroup(const CipherContext& context,
                                       std::span<const std::uint8_t, kSelectedGroupSpreadBytes> spread,
                                       std::span<std::uint8_t, kSelectedGroupBlobBytes> blob);

// The 462 spread bytes followed by a zero byte, under the context's decryption schedule.
[[nodiscard]] int DecryptSelectedGroup(const CipherContext& context,
                                       std::span<const std::uint8_t, kSelectedGroupBlobBytes> blob,
                                       std::span<std::uint8_t, kSelectedGroupSpreadBytes + 1> spread);

} // namespace kestrum::core
