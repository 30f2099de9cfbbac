// AES-256-CBC over whole 16-byte blocks with the AES-NI instructions: constant-time, and
// decryption keeps eight blocks in flight. Callers check the CPU first (CpuHasAesNi).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum::core::aes_ni {

// encryptWords, decryptWords: the 60 words of the schedules of core/cipher/aes.h. in and out may
// be the same buffer; chain is left holding the last ciphertext block.
void EncryptCbc(const std::uint32_t* encryptWords, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t* chain);
void DecryptCbc(const std::uint32_t* decryptWords, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t* chain);

} // namespace kestrum::core::aes_ni
