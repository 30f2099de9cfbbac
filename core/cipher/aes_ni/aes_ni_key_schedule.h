// AES-256 key schedules made with the AES-NI instructions (AESKEYGENASSIST, AESIMC), written as the 60 words
// of the schedules of core/cipher/aes.h: the same words the table expansion gives, without its table look-ups
// on the key. Callers check the CPU first (ActiveAesPath).
#pragma once

#include <cstdint>

namespace kestrum::core::aes_ni {

void MakeEncryptWords(const std::uint8_t* key, std::uint32_t* encryptWords);
// The equivalent inverse cipher's: round keys last first, keys 1 to 13 through InvMixColumns.
void MakeDecryptWords(const std::uint8_t* key, std::uint32_t* decryptWords);

} // namespace kestrum::core::aes_ni
