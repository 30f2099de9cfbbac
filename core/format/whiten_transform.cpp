#include "core/format/whiten_transform.h"

#include <bit>
#include <cstring>

#include "core/format/format_constants.h"

namespace kestrum::core::detail {

namespace {

constexpr std::uint8_t kStartLow = static_cast<std::uint8_t>(kWhitenStartWord & 0xFF);
constexpr std::uint8_t kStartHigh = static_cast<std::uint8_t>(kWhitenStartWord >> 8);
constexpr std::size_t kQuadsPerChunk = kWhitenChunkBytes / 8;

// Eight bytes as a number whose low 16 bits are the first little-endian word, on any host.
[[nodiscard]] std::uint64_t LoadQuad(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        v = __builtin_bswap64(v);
    }
    return v;
}

void StoreQuad(std::uint8_t* p, std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) {
        v = __builtin_bswap64(v);
    }
    std::memcpy(p, &v, 8);
}

// Each word XORed with the word before it, the first with the start word.
void WhitenWholeChunk(std::uint8_t* chunk) {
    std::uint64_t before = kWhitenStartWord;
    for (std::size_t q = 0; q < kQuadsPerChunk; ++q) {
        const std::uint64_t plain = LoadQuad(chunk + 8 * q);
        StoreQuad(chunk + 8 * q, plain ^ ((plain << 16) | before));
        before = plain >> 48;
    }
}

// Each plain word is the XOR of the start word and every whitened word up to it: a running XOR
// of the four words of a quad, carried on from the last word of the quad before.
void UnWhitenWholeChunk(std::uint8_t* chunk) {
    constexpr std::uint64_t kEveryWord = 0x0001'0001'0001'0001;
    std::uint64_t carried = kWhitenStartWord;
    for (std::size_t q = 0; q < kQuadsPerChunk; ++q) {
        std::uint64_t x = LoadQuad(chunk + 8 * q);
        x ^= x << 16;
        x ^= x << 32;
        x ^= carried * kEveryWord;
        StoreQuad(chunk + 8 * q, x);
        carried = x >> 48;
    }
}

// In place, from the back, so that every byte still sees the plain byte two before it.
void WhitenPartChunk(std::uint8_t* chunk, std::size_t length) {
    for (std::size_t j = length; j-- > 2;) {
        chunk[j] ^= chunk[j - 2];
    }
    chunk[0] ^= kStartLow;
    if (length > 1) {
        chunk[1] ^= kStartHigh;
    }
}

// In place, from the front: each byte is restored from the plain byte two before, restored already.
void UnWhitenPartChunk(std::uint8_t* chunk, std::size_t length) {
    chunk[0] ^= kStartLow;
    if (length > 1) {
        chunk[1] ^= kStartHigh;
    }
    for (std::size_t j = 2; j < length; ++j) {
        chunk[j] ^= chunk[j - 2];
    }
}

} // namespace

void WhitenChunks(std::uint8_t* data, std::size_t length) {
    std::size_t at = 0;
    for (; at + kWhitenChunkBytes <= length; at += kWhitenChunkBytes) {
        WhitenWholeChunk(data + at);
    }
    if (at < length) {
        WhitenPartChunk(data + at, length - at);
    }
}

void UnWhitenChunks(std::uint8_t* data, std::size_t length) {
    std::size_t at = 0;
    for (; at + kWhitenChunkBytes <= length; at += kWhitenChunkBytes) {
        UnWhitenWholeChunk(data + at);
    }
    if (at < length) {
        UnWhitenPartChunk(data + at, length - at);
    }
}

} // namespace kestrum::core::detail
