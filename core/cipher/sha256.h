// SHA-256: a one-call digest of a buffer and the incremental form behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string.h>

namespace kestrum::core {

inline constexpr int kSha256DigestBytes = 32;
inline constexpr int kSha256BlockBytes = 64;

// Running state; a default-constructed one is ready for the first Sha256Update. Wiped when it ends: what it
// holds comes from the message (keys and passwords among them).
struct Sha256State {
    std::uint32_t hash[8] = {0x6a09e667u, 0xbb67ae85u, 0x3c6ef372u, 0xa54ff53au,
                             0x510e527fu, 0x9b05688cu, 0x1f83d9abu, 0x5be0cd19u};
    std::uint8_t block[kSha256BlockBytes] = {};
    std::uint32_t blockLength = 0; // bytes waiting in block
    std::uint64_t totalLength = 0; // bytes fed so far
    ~Sha256State() { Wipe(); }
    void Wipe() {
        explicit_bzero(hash, sizeof hash);
        explicit_bzero(block, sizeof block);
        explicit_bzero(&blockLength, sizeof blockLength);
        explicit_bzero(&totalLength, sizeof totalLength);
    }
};

// Folds one 64-byte block into state.hash.
void Sha256Compress(Sha256State& state, const std::uint8_t* block);
void Sha256Update(Sha256State& state, const std::uint8_t* data, std::size_t length);
// Pads, appends the bit length and writes the 32-byte digest; the state is spent (wiped) afterwards.
void Sha256Final(Sha256State& state, std::uint8_t* digest);

// Digest of exactly length bytes; a length of 0 or below hashes the empty message.
void Sha256Digest(const std::uint8_t* data, std::int32_t length, std::uint8_t* digest);

} // namespace kestrum::core
