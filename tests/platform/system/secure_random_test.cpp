#include "platform/secure_random.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace kestrum::platform {
namespace {

TEST(SecureRandom, FillsLargeBuffersCompletely) {
    // getrandom returns at most 32 MiB at a time; a larger request must still be filled to its end.
    std::vector<std::uint8_t> first(40u << 20, 0), second(1u << 10, 0);
    ASSERT_TRUE(FillSecureRandom(first.data(), first.size()));
    ASSERT_TRUE(FillSecureRandom(second.data(), second.size()));
    EXPECT_FALSE(std::all_of(first.end() - 1024, first.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_FALSE(std::equal(second.begin(), second.end(), first.end() - 1024));
    EXPECT_TRUE(FillSecureRandom(nullptr, 0));
}

TEST(SecureRandom, BelowStaysInRange) {
    for (std::uint32_t n : {1u, 2u, 3u, 122u, 0x80000001u, 0xC0000000u, 0xFFFFFFFFu}) {
        for (int i = 0; i < 200; ++i) {
            EXPECT_LT(SecureRandomBelow(n), n);
        }
    }
    EXPECT_EQ(SecureRandomBelow(0), 0u);
}

TEST(SecureRandom, BelowHasNoModuloBias) {
    // With n = 3 * 2^30 a plain modulo of 32 bits gives the lowest third half of the time.
    int low = 0;
    for (int i = 0; i < 600; ++i) {
        low += SecureRandomBelow(0xC0000000u) < 0x40000000u;
    }
    EXPECT_GT(low, 140); // 200 expected, standard deviation 12
    EXPECT_LT(low, 260);

    // The group id alphabet: every one of 122 values comes up about equally often (chi-square, 121 degrees).
    constexpr int kBuckets = 122, kDraws = 122 * 500;
    std::vector<int> counts(kBuckets, 0);
    for (int i = 0; i < kDraws; ++i) {
        ++counts[SecureRandomBelow(kBuckets)];
    }
    double chiSquare = 0;
    for (int count : counts) {
        chiSquare += (count - 500.0) * (count - 500.0) / 500.0;
    }
    EXPECT_LT(chiSquare, 250.0);
}

} // namespace
} // namespace kestrum::platform
