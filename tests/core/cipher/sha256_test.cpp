/*
 * Tests SHA-256 hashing both in one call through Sha256Digest and in pieces through Sha256State
 * with Sha256Update and Sha256Final. Known digests cover the empty input, a negative length, and
 * lengths around the padding boundary. Split feeds must match the one-call result whatever the
 * piece sizes, zero-length pieces included. Sha256Final must leave the bytes of the state zeroed,
 * and so must the state's destructor when Final was never called.
 */
#include "core/cipher/sha256.h"

#include "tests/core/cipher/hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

namespace kestrum::core {
namespace {

using test::Hex;

// The length is passed apart from the string, so a case can hash fewer bytes than the string
// holds, or give a negative length.
std::vector<std::uint8_t> Digest(const std::string& message, std::int32_t length) {
    std::vector<std::uint8_t> digest(kSha256DigestBytes);
    Sha256Digest(reinterpret_cast<const std::uint8_t*>(message.data()), length, digest.data());
    return digest;
}

struct DigestCase {
    const char* name;
    std::string message;
    std::int32_t length;
    const char* digest;
};

// Shared by the empty case and the negative-length case, because a length of -1 must hash nothing.
constexpr const char* kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Lengths 55 to 64 straddle the point where the length field no longer fits the last block.
const DigestCase kDigestCases[] = {
    {"empty", "", 0, kEmptyDigest},
    {"negative_length_is_empty", "abc", -1, kEmptyDigest},
    {"abc", "abc", 3, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"two_blocks_448_bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 56,
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"a55", std::string(55, 'a'), 55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {"a56", std::string(56, 'a'), 56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    {"a63", std::string(63, 'a'), 63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
    {"a64", std::string(64, 'a'), 64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {"length_shorter_than_buffer", "abcdef", 3, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
};

TEST(Sha256, KnownDigests) {
    for (const auto& c : kDigestCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Digest(c.message, c.length), Hex(c.digest));
    }
}

// Feeding pieces at odd boundaries must give what one call gives, whatever the split.
TEST(Sha256, IncrementalPiecesEqualOneCall) {
    std::vector<std::uint8_t> data(1000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The byte is the low eight bits of i * 131 + 7, so i = 2 gives 269, stored as 13.
        data[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    std::vector<std::uint8_t> whole(kSha256DigestBytes);
    Sha256Digest(data.data(), static_cast<std::int32_t>(data.size()), whole.data());

    const std::vector<std::vector<std::size_t>> kSplits = {
        {1, 999}, {63, 1, 936}, {55, 9, 64, 872}, {65, 127, 3, 805}, {0, 500, 0, 500}, {333, 333, 334},
    };
    for (const auto& split : kSplits) {
        Sha256State state;
        std::size_t at = 0;
        for (std::size_t piece : split) {
            Sha256Update(state, data.data() + at, piece);
            at += piece;
        }
        // Guards against a split table whose pieces do not add up to 1000, which would make the
        // comparison meaningless.
        ASSERT_EQ(at, data.size());
        std::vector<std::uint8_t> digest(kSha256DigestBytes);
        Sha256Final(state, digest.data());
        EXPECT_EQ(digest, whole) << "first piece " << split.front();
    }
}

// The standard's third example: counts and carries over many blocks.
TEST(Sha256, MillionLettersInUnevenPieces) {
    const std::vector<std::uint8_t> chunk(1000, 'a');
    Sha256State state;
    std::size_t fed = 0;
    // Piece sizes run 1, 14, 27 and so on, growing by 13 until the modulo wraps them. Each take is
    // clipped to the 1000-byte chunk and to what remains, so exactly one million bytes are fed.
    for (std::size_t piece = 1; fed < 1000000; piece = piece % 997 + 13) {
        const std::size_t take = std::min({piece, chunk.size(), 1000000 - fed});
        Sha256Update(state, chunk.data(), take);
        fed += take;
    }
    std::vector<std::uint8_t> digest(kSha256DigestBytes);
    Sha256Final(state, digest.data());
    EXPECT_EQ(digest, Hex("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"));
}

} // namespace
} // namespace kestrum::core

namespace kestrum::core {
namespace {

// What a state held came from the message, keys among them: nothing of it stays once the digest is out, nor
// when a state ends unfinished.
TEST(Sha256, StateIsWipedWhenSpentOrEnded) {
    const std::vector<std::uint8_t> secret(100, 0x5c);
    // Zeroed raw storage holds the state, so its bytes can be inspected after Final and after the
    // destructor, and any nonzero byte can only have come from the state.
    alignas(Sha256State) std::array<unsigned char, sizeof(Sha256State)> storage{};
    auto isWiped = [&] { return std::all_of(storage.begin(), storage.end(), [](unsigned char b) { return b == 0; }); };

    auto* spent = new (storage.data()) Sha256State;
    Sha256Update(*spent, secret.data(), secret.size());
    // This first shows that the state really holds message-derived bytes, so the later wipe checks
    // prove something.
    ASSERT_FALSE(isWiped());
    std::vector<std::uint8_t> digest(kSha256DigestBytes);
    Sha256Final(*spent, digest.data());
    EXPECT_TRUE(isWiped()) << "after the digest";
    // The destructor runs only after the check, so the wipe seen above comes from Sha256Final
    // alone.
    spent->~Sha256State();

    auto* unfinished = new (storage.data()) Sha256State;
    Sha256Update(*unfinished, secret.data(), secret.size());
    // No Final was called on this state, so any zeroing seen next must come from the destructor.
    unfinished->~Sha256State();
    EXPECT_TRUE(isWiped()) << "after an unfinished state ended";
}

} // namespace
} // namespace kestrum::core
