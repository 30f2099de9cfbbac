/*
 * Computes SHA-256 over byte buffers. Sha256Update buffers input in state.block and hands each
 * full 64-byte block to Sha256Compress, which folds it into state.hash. Sha256Final pads the last
 * block, appends the bit length and writes the digest. Sha256Digest runs the whole sequence over
 * one buffer. The schedule words and the finished state are wiped so that no message bytes remain
 * behind.
 */
#include "core/cipher/sha256.h"

#include <algorithm>
#include <cstring>
#include <string.h>

namespace kestrum::core {

namespace {

// One constant per round, added in round i of Sha256Compress.
constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98u, 0x71374491u, 0xb5c0fbcfu, 0xe9b5dba5u, 0x3956c25bu, 0x59f111f1u, 0x923f82a4u, 0xab1c5ed5u,
    0xd807aa98u, 0x12835b01u, 0x243185beu, 0x550c7dc3u, 0x72be5d74u, 0x80deb1feu, 0x9bdc06a7u, 0xc19bf174u,
    0xe49b69c1u, 0xefbe4786u, 0x0fc19dc6u, 0x240ca1ccu, 0x2de92c6fu, 0x4a7484aau, 0x5cb0a9dcu, 0x76f988dau,
    0x983e5152u, 0xa831c66du, 0xb00327c8u, 0xbf597fc7u, 0xc6e00bf3u, 0xd5a79147u, 0x06ca6351u, 0x14292967u,
    0x27b70a85u, 0x2e1b2138u, 0x4d2c6dfcu, 0x53380d13u, 0x650a7354u, 0x766a0abbu, 0x81c2c92eu, 0x92722c85u,
    0xa2bfe8a1u, 0xa81a664bu, 0xc24b8b70u, 0xc76c51a3u, 0xd192e819u, 0xd6990624u, 0xf40e3585u, 0x106aa070u,
    0x19a4c116u, 0x1e376c08u, 0x2748774cu, 0x34b0bcb5u, 0x391c0cb3u, 0x4ed8aa4au, 0x5b9cca4fu, 0x682e6ff3u,
    0x748f82eeu, 0x78a5636fu, 0x84c87814u, 0x8cc70208u, 0x90befffau, 0xa4506cebu, 0xbef9a3f7u, 0xc67178f2u,
};

// n must lie between 1 and 31, because a shift by 32 is undefined; every call here passes 2 to 25.
[[nodiscard]] constexpr std::uint32_t Rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Bytes 01 02 03 04 give 0x01020304.
[[nodiscard]] std::uint32_t LoadBigEndian(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Writes the low `bytes` bytes of value, most significant first: value 0x0102 with bytes 2 gives
// p[0] 0x01 and p[1] 0x02.
void StoreBigEndian(std::uint8_t* p, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        p[i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
    }
}

} // namespace

void Sha256Compress(Sha256State& state, const std::uint8_t* block) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        w[i] = LoadBigEndian(block + 4 * i);
    }
    // Each further schedule word mixes four earlier words, so w[16..63] depend only on the block.
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state.hash[0], b = state.hash[1], c = state.hash[2], d = state.hash[3];
    std::uint32_t e = state.hash[4], f = state.hash[5], g = state.hash[6], h = state.hash[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 =
            h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRoundConstants[i] + w[i];
        const std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding the working words back into the previous hash, rather than replacing it, chains this
    // block to all earlier ones.
    state.hash[0] += a;
    state.hash[1] += b;
    state.hash[2] += c;
    state.hash[3] += d;
    state.hash[4] += e;
    state.hash[5] += f;
    state.hash[6] += g;
    state.hash[7] += h;
    // The message schedule is the block in another form.
    explicit_bzero(w, sizeof w);
}

// Between calls blockLength stays below 64, since a full buffer is compressed at once.
void Sha256Update(Sha256State& state, const std::uint8_t* data, std::size_t length) {
    state.totalLength += length;
    // First tops up a partly filled buffer. With blockLength 60 and length 10, 4 bytes complete
    // and compress the buffer, and the other 6 are buffered below. A length of 0 takes nothing and
    // returns here.
    if (state.blockLength > 0) {
        const std::size_t take = std::min<std::size_t>(length, kSha256BlockBytes - state.blockLength);
        std::memcpy(state.block + state.blockLength, data, take);
        state.blockLength += static_cast<std::uint32_t>(take);
        data += take;
        length -= take;
        if (state.blockLength < kSha256BlockBytes) {
            return;
        }
        Sha256Compress(state, state.block);
        state.blockLength = 0;
    }
    // Whole blocks are compressed straight from data without copying.
    for (; length >= kSha256BlockBytes; data += kSha256BlockBytes, length -= kSha256BlockBytes) {
        Sha256Compress(state, data);
    }
    if (length > 0) {
        std::memcpy(state.block, data, length);
        state.blockLength = static_cast<std::uint32_t>(length);
    }
}

void Sha256Final(Sha256State& state, std::uint8_t* digest) {
    // Counted in bytes and turned into bits here, so the length wraps modulo 2^64 bits.
    const std::uint64_t bitLength = state.totalLength * 8;
    std::uint32_t used = state.blockLength;
    state.block[used++] = 0x80;
    // The 8-byte length must fit after the 0x80 byte. With blockLength 55, used becomes 56 and one
    // block suffices. With blockLength 56, used becomes 57, so this block is zero-filled and
    // compressed and the length goes into a second, otherwise zero block.
    if (used > kSha256BlockBytes - 8) {
        std::memset(state.block + used, 0, kSha256BlockBytes - used);
        Sha256Compress(state, state.block);
        used = 0;
    }
    std::memset(state.block + used, 0, kSha256BlockBytes - 8 - used);
    StoreBigEndian(state.block + kSha256BlockBytes - 8, bitLength, 8);
    Sha256Compress(state, state.block);
    for (int i = 0; i < 8; ++i) {
        StoreBigEndian(digest + 4 * i, state.hash[i], 4);
    }
    // The state cannot be updated again until it is reconstructed.
    state.Wipe();
}

// A negative length is treated as 0, not cast to a huge size.
void Sha256Digest(const std::uint8_t* data, std::int32_t length, std::uint8_t* digest) {
    Sha256State state;
    if (length > 0) {
        Sha256Update(state, data, static_cast<std::size_t>(length));
    }
    Sha256Final(state, digest);
}

} // namespace kestrum::core
