// AES-256 key schedules, one-block encryption and decryption, and the one-block CBC steps that
// every encrypted format chains block by block; on the processor's AES instructions where it has them.
#pragma once

#include <cstdint>
#include <string.h>

#include "core/cipher/aes_path.h"

namespace kestrum::core {

inline constexpr int kAesKeyBytes = 32;
inline constexpr int kAesBlockBytes = 16;
inline constexpr int kAesRounds = 14;
inline constexpr int kAesScheduleWords = 4 * (kAesRounds + 1);

// The 60 expanded key words (as the standard numbers them, first key byte in the high byte of
// word 0) and the round count. A zeroed schedule records no round count and is refused.
struct AesEncryptSchedule {
    std::uint32_t words[kAesScheduleWords] = {};
    std::uint32_t rounds = 0;
    // The words are the key in another form.
    ~AesEncryptSchedule() {
        explicit_bzero(words, sizeof words);
        explicit_bzero(&rounds, sizeof rounds);
    }
};

// Equivalent-inverse-cipher schedule: the 15 round keys last first, keys 1 to 13 passed
// through InvMixColumns; walked from the start by DecryptBlock.
struct AesDecryptSchedule {
    std::uint32_t words[kAesScheduleWords] = {};
    std::uint32_t rounds = 0;
    ~AesDecryptSchedule() {
        explicit_bzero(words, sizeof words);
        explicit_bzero(&rounds, sizeof rounds);
    }
};

// Result of MakeEncryptKeySchedule and MakeDecryptKeySchedule: making a schedule cannot fail, so
// callers may drop it.
enum MakeScheduleResult : int { kScheduleMade = 0 };

// Result of EncryptBlock, DecryptBlock, EncryptBlockCbc and DecryptBlockCbc.
enum [[nodiscard]] BlockResult : int{
    kBlockDone = 0,
    kBlockNoSchedule = 1, // the schedule records no round count; nothing was written
};

int MakeEncryptKeySchedule(const std::uint8_t* key, AesEncryptSchedule& schedule);
int MakeDecryptKeySchedule(const std::uint8_t* key, AesDecryptSchedule& schedule);

// 16 bytes in, 16 bytes out; out may be in.
[[nodiscard]] int EncryptBlock(const std::uint8_t* in, std::uint8_t* out, const AesEncryptSchedule& schedule);
[[nodiscard]] int DecryptBlock(const std::uint8_t* in, std::uint8_t* out, const AesDecryptSchedule& schedule);

// One CBC block; chain is the 16-byte chaining value, left holding the ciphertext block for
// the next call. out may be in. On kBlockNoSchedule EncryptBlockCbc leaves chain XORed with
// the input, DecryptBlockCbc leaves chain untouched.
[[nodiscard]] int EncryptBlockCbc(const std::uint8_t* in, std::uint8_t* out, std::uint8_t* chain,
                                  const AesEncryptSchedule& schedule);
[[nodiscard]] int DecryptBlockCbc(const std::uint8_t* in, std::uint8_t* out, std::uint8_t* chain,
                                  const AesDecryptSchedule& schedule);

// The same on a chosen path, which must be available: for the tests that hold the paths to each other, and
// the buffer routines' table loop.
int MakeEncryptKeyScheduleOn(AesPath path, const std::uint8_t* key, AesEncryptSchedule& schedule);
int MakeDecryptKeyScheduleOn(AesPath path, const std::uint8_t* key, AesDecryptSchedule& schedule);
[[nodiscard]] int EncryptBlockOn(AesPath path, const std::uint8_t* in, std::uint8_t* out,
                                 const AesEncryptSchedule& schedule);
[[nodiscard]] int DecryptBlockOn(AesPath path, const std::uint8_t* in, std::uint8_t* out,
                                 const AesDecryptSchedule& schedule);
[[nodiscard]] int EncryptBlockCbcOn(AesPath path, const std::uint8_t* in, std::uint8_t* out, std::uint8_t* chain,
                                    const AesEncryptSchedule& schedule);
[[nodiscard]] int DecryptBlockCbcOn(AesPath path, const std::uint8_t* in, std::uint8_t* out, std::uint8_t* chain,
                                    const AesDecryptSchedule& schedule);

} // namespace kestrum::core
