#include "core/format/body_read_ahead.h"

#include <atomic>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace kestrum::core::test {
namespace {

using detail::BodyReadAhead;
constexpr std::size_t kSlot = BodyReadAhead::kSlotBytes;

// Each slot is stamped with its number, so that the order it comes in shows.
bool Stamp(std::uint8_t* slot, std::size_t bytes, std::atomic<int>& filled) {
    slot[0] = static_cast<std::uint8_t>(filled.fetch_add(1));
    slot[bytes - 1] = 0xEE;
    return true;
}

TEST(BodyReadAheadTest, SlotsComeInOrderWithTheirLengthsThroughTheRing) {
    const std::uint64_t body = 9 * kSlot + 17;
    std::atomic<int> filled{0};
    BodyReadAhead ahead;
    ASSERT_TRUE(ahead.Start(body, [&](std::uint8_t* slot, std::size_t bytes) { return Stamp(slot, bytes, filled); }));
    std::uint64_t left = body;
    for (int index = 0; left > 0; ++index) {
        std::size_t bytes = 0;
        std::uint8_t* const slot = ahead.Next(bytes);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(bytes, index < 9 ? kSlot : 17u);
        EXPECT_EQ(slot[0], index);
        EXPECT_EQ(slot[bytes - 1], 0xEE);
        // The reader never runs more than the ring ahead of what was given back.
        EXPECT_LE(filled.load(), index + static_cast<int>(BodyReadAhead::kMostSlots));
        left -= bytes;
        ahead.Release();
    }
    EXPECT_EQ(filled.load(), 10);
}

TEST(BodyReadAheadTest, FailedFillEndsTheSlotsAfterThoseFilledBefore) {
    std::atomic<int> filled{0};
    BodyReadAhead ahead;
    ASSERT_TRUE(ahead.Start(8 * kSlot, [&](std::uint8_t* slot, std::size_t bytes) {
        return filled.load() < 2 && Stamp(slot, bytes, filled);
    }));
    for (int index = 0; index < 2; ++index) {
        std::size_t bytes = 0;
        std::uint8_t* const slot = ahead.Next(bytes);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot[0], index);
        ahead.Release();
    }
    std::size_t bytes = 0;
    EXPECT_EQ(ahead.Next(bytes), nullptr);
    EXPECT_EQ(ahead.Next(bytes), nullptr);
}

// A caller that stops early (a cancel, a failed write) leaves the reader waiting for a slot: the
// end must stop it there and join it.
TEST(BodyReadAheadTest, EndingEarlyStopsAReaderThatWaitsForASlot) {
    std::atomic<int> filled{0};
    {
        BodyReadAhead ahead;
        ASSERT_TRUE(
            ahead.Start(64 * kSlot, [&](std::uint8_t* slot, std::size_t bytes) { return Stamp(slot, bytes, filled); }));
        std::size_t bytes = 0;
        ASSERT_NE(ahead.Next(bytes), nullptr);
    }
    EXPECT_LE(filled.load(), static_cast<int>(BodyReadAhead::kMostSlots));
    // Ended before anything was taken, too.
    BodyReadAhead untouched;
    ASSERT_TRUE(untouched.Start(64 * kSlot, [](std::uint8_t*, std::size_t) { return true; }));
}

} // namespace
} // namespace kestrum::core::test
