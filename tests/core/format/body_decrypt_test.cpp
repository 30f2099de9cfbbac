/*
 * Tests the multi-threaded body decryption: BodyThreads runs a callback once per share in each
 * round, and HelpersFor gives no helpers below two shares' worth of bytes and caps the count for
 * huge bodies. DecryptShared is checked over two buffers in a row against one single-threaded CBC
 * pass followed by un-whitening, with the chain carried from the first call into the second. A
 * default-made schedule is refused.
 */
#include "core/format/body_decrypt.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/cipher/aes_cbc.h"
#include "core/format/whiten_transform.h"

namespace kestrum::core::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using detail::BodyThreads;

// Seeded, so every run of a case sees the same bytes.
Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// The share count is helpers plus one; across 200 rounds each share must run exactly once per
// round, with no share skipped or run twice.
TEST(BodyThreadsTest, EveryShareRunsOnceInEveryRound) {
    for (const unsigned helpers : {0u, 1u, 3u}) {
        BodyThreads threads(helpers);
        ASSERT_EQ(threads.shares(), helpers + 1);
        std::vector<std::atomic<int>> runs(threads.shares());
        for (int round = 0; round < 200; ++round) {
            threads.RunShares([&](unsigned share) { runs[share].fetch_add(1); });
        }
        for (const auto& count : runs) {
            EXPECT_EQ(count.load(), 200) << helpers;
        }
    }
}

TEST(BodyThreadsTest, SmallBodiesGetNoHelpers) {
    EXPECT_EQ(BodyThreads::HelpersFor(2 * BodyThreads::kShareBytes - 1), 0u);
    // Even for a 2^40-byte body the helpers stay within kMostShares - 1.
    EXPECT_LE(BodyThreads::HelpersFor(std::uint64_t{1} << 40), BodyThreads::kMostShares - 1);
}

// Shared among threads, two buffers in a row give the bytes and the chain of one pass front to back,
// whatever the share boundaries and however much is un-whitened.
TEST(DecryptSharedTest, GivesTheBytesOfOnePass) {
    std::array<std::uint8_t, kAesKeyBytes> key{};
    std::iota(key.begin(), key.end(), std::uint8_t{7});
    AesDecryptSchedule schedule;
    ASSERT_EQ(MakeDecryptKeySchedule(key.data(), schedule), kScheduleMade);
    for (const unsigned helpers : {0u, 1u, 3u}) {
        BodyThreads threads(helpers);
        for (const std::size_t blocks : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                         std::size_t{64}, std::size_t{1001}, std::size_t{65'539}}) {
            for (const std::size_t cut : {std::size_t{0}, std::size_t{15}, std::size_t{16}}) {
                SCOPED_TRACE(testing::Message() << helpers << " helpers, " << blocks << " blocks, cut " << cut);
                // The second buffer starts on a whitening chunk, as every buffer of a body does.
                const std::size_t firstBlocks = (blocks + 1) / 2 * 2;
                const std::size_t half = firstBlocks * 16;
                // cut 15 or 16 leaves part or all of the last block out of the un-whitening, so a
                // partial tail is tested.
                const std::size_t whiten = blocks * 16 - cut;
                const Bytes cipher = RandomBytes(half + blocks * 16, static_cast<std::uint32_t>(blocks));
                Bytes expected = cipher;
                std::array<std::uint8_t, 16> expectedChain{1, 2, 3};
                // The reference decrypts both buffers in one CBC pass from the same starting chain
                // {1, 2, 3}.
                ASSERT_EQ(DecryptCbcBlocks(expected.data(), expected.data(), firstBlocks + blocks, expectedChain.data(),
                                           schedule),
                          kBlockDone);
                detail::UnWhitenChunks(expected.data(), half);
                detail::UnWhitenChunks(expected.data() + half, whiten);

                Bytes shared = cipher;
                std::array<std::uint8_t, 16> chain{1, 2, 3};
                // The last argument asks the first call to un-whiten its whole buffer as it
                // decrypts; the second passes 0 and is un-whitened afterwards by UnWhitenShared.
                ASSERT_EQ(detail::DecryptShared(threads, shared.data(), firstBlocks, chain.data(), schedule, half),
                          kBlockDone);
                ASSERT_EQ(detail::DecryptShared(threads, shared.data() + half, blocks, chain.data(), schedule, 0),
                          kBlockDone);
                detail::UnWhitenShared(threads, shared.data() + half, whiten);
                EXPECT_EQ(shared, expected);
                // The chain left after both calls must equal the single pass's, so a later buffer
                // would continue correctly.
                EXPECT_EQ(chain, expectedChain);
            }
        }
    }
}

TEST(DecryptSharedTest, AnUnmadeScheduleIsRefused) {
    BodyThreads threads(1);
    Bytes data = RandomBytes(64 * 16, 3);
    std::array<std::uint8_t, 16> chain{};
    // An AesDecryptSchedule that MakeDecryptKeySchedule never filled gives kBlockNoSchedule.
    EXPECT_EQ(detail::DecryptShared(threads, data.data(), 64, chain.data(), AesDecryptSchedule{}, 0), kBlockNoSchedule);
}

} // namespace
} // namespace kestrum::core::test
