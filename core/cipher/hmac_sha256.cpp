/*
 * Computes HMAC-SHA-256 as two SHA-256 passes, each keyed by a pad derived from one key block, and
 * compares tags without an early exit.
 */
#include "core/cipher/hmac_sha256.h"

#include <array>
#include <cstring>

namespace kestrum::core {

void HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message, std::uint8_t* tag) {
    std::array<std::uint8_t, kSha256BlockBytes> block{};
    // A key longer than one block is replaced by its digest. Block stays zero past whatever is
    // copied, so shorter keys, and an empty one, are zero-padded to the block size.
    if (key.size() > block.size()) {
        Sha256State keyHash;
        Sha256Update(keyHash, key.data(), key.size());
        Sha256Final(keyHash, block.data());
    } else if (!key.empty()) {
        std::memcpy(block.data(), key.data(), key.size());
    }

    // The inner pass hashes the key block XOR 0x36 followed by the message. The outer pass reuses
    // pad as key block XOR 0x5c and hashes the inner digest after it.
    std::array<std::uint8_t, kSha256BlockBytes> pad{};
    for (std::size_t i = 0; i < pad.size(); ++i) {
        pad[i] = static_cast<std::uint8_t>(block[i] ^ 0x36);
    }
    Sha256State inner;
    Sha256Update(inner, pad.data(), pad.size());
    Sha256Update(inner, message.data(), message.size());
    std::array<std::uint8_t, kSha256DigestBytes> innerDigest{};
    Sha256Final(inner, innerDigest.data());

    for (std::size_t i = 0; i < pad.size(); ++i) {
        pad[i] = static_cast<std::uint8_t>(block[i] ^ 0x5c);
    }
    Sha256State outer;
    Sha256Update(outer, pad.data(), pad.size());
    Sha256Update(outer, innerDigest.data(), innerDigest.size());
    Sha256Final(outer, tag);

    // All three buffers hold key-derived bytes, so they are wiped before return.
    explicit_bzero(block.data(), block.size());
    explicit_bzero(pad.data(), pad.size());
    explicit_bzero(innerDigest.data(), innerDigest.size());
}

bool TagsEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size()) {
        return false;
    }
    // OR-ing every XOR collects all differences, and the loop always runs the full length. Only a
    // size mismatch returns early.
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference = static_cast<std::uint8_t>(difference | (a[i] ^ b[i]));
    }
    return difference == 0;
}

} // namespace kestrum::core
