#include "core/cipher/random.h"
#include "core/cipher/seed_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrum::core {
namespace {

// The counter has run past 2^32 ticks within seconds of power-on, so its high word (w) is not
// 0; with the calendar seed linked in by mistake, every word's two low bytes would be 0.
TEST(TscSeed, LinkedCounterReplacesCalendarSeconds) {
    EXPECT_NE(ReadRandomSeedClock() >> 32, 0u);
    std::vector<std::uint8_t> bytes(64);
    FillRandom(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    bool anyLowByteSet = false;
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        anyLowByteSet = anyLowByteSet || bytes[at] != 0 || bytes[at + 1] != 0;
    }
    EXPECT_TRUE(anyLowByteSet);
}

} // namespace
} // namespace kestrum::core
