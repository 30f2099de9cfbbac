// The 432-byte password blob of the login values: the password's 8-bit bytes spread over 384 bytes
// of generator filler, encrypted under the built-in passphrase's key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/cipher/cipher_context.h"

namespace kestrum::core {

inline constexpr std::size_t kSpreadBufferBytes = 384;
inline constexpr std::size_t kSpreadStride = 12;
// The password's 8-bit form and its terminating zero.
inline constexpr std::size_t kSpreadPasswordField = 32;
inline constexpr std::size_t kPasswordBlobBytes = 432;

using SpreadBuffer = std::array<std::uint8_t, kSpreadBufferBytes>;
using PasswordBlob = std::array<std::uint8_t, kPasswordBlobBytes>;

enum [[nodiscard]] SpreadPasswordResult : int{
    kSpreadPasswordDone = 0,
    kSpreadPasswordTooLong = -1,          // more than 31 bytes in the thread code page
    kSpreadPasswordNotRepresentable = -2, // a character the code page lacks, or a zero character
};

// Each byte of the password's 8-bit form (thread code page, zero-terminated, zero-padded to 32)
// followed by 11 bytes of the process-wide random stream. On a refusal the buffer is all zero and
// nothing is drawn from the stream.
[[nodiscard]] int SpreadPassword(std::u16string_view password, std::span<std::uint8_t, kSpreadBufferBytes> spread);

// The password bytes of a spread buffer (384 bytes, or the 385 of DecryptPasswordBlob): every 12th
// byte up to the first zero, at most 32 of them whatever the buffer holds, always followed by a zero
// byte in the output. Returns the number of password bytes.
[[nodiscard]] std::size_t UnspreadPassword(std::span<const std::uint8_t> spread,
                                           std::span<char, kSpreadPasswordField + 1> password);

enum [[nodiscard]] PasswordBlobResult : int{
    kPasswordBlobDone = 0,
    kPasswordBlobEncryptRefused = -32,
    kPasswordBlobDecryptRefused = -43,
};

// Uses the context's encryption schedule (the built-in passphrase's key) and the random stream.
// Bytes 424 to 431 of the blob are zero afterwards.
[[nodiscard]] int EncryptPasswordBlob(const CipherContext& context,
                                      std::span<const std::uint8_t, kSpreadBufferBytes> spread,
                                      std::span<std::uint8_t, kPasswordBlobBytes> blob);

// The 384 decrypted bytes followed by a zero byte.
[[nodiscard]] int DecryptPasswordBlob(const CipherContext& context,
                                      std::span<const std::uint8_t, kPasswordBlobBytes> blob,
                                      std::span<std::uint8_t, kSpreadBufferBytes + 1> spread);

// Whether a decrypted blob is as a writer left it: the length field names the first zero of the spread
// buffer and the last 8 bytes are zero. A changed bit of the ciphertext garbles a whole block of the spread,
// which the length field then no longer fits: a damaged value is told from a password that differs.
[[nodiscard]] bool PasswordBlobIsWhole(std::span<const std::uint8_t, kPasswordBlobBytes> blob,
                                       std::span<const std::uint8_t, kSpreadBufferBytes + 1> spread);

} // namespace kestrum::core
