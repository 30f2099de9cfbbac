/*
 * Tests FillRandom and NextRandomByte through a test seam that installs and reads the generator's
 * state (z, w, output, byteIndex, seeded). Nearly every test installs a known state before it
 * draws, because that state carries over from one call to the next. Hand-worked outputs check the
 * multiply-with-carry step, and split draws check that buffered bytes of a word are never skipped
 * or repeated. Further tests check that lengths of zero or below leave the state alone, and how
 * the first use seeds itself from the calendar clock.
 */
#include "core/cipher/random.h"

#include "core/cipher/random_test_seam.h"
#include "core/cipher/seed_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace kestrum::core {
namespace {

using test::RandomGeneratorState;

// Output and byteIndex keep their defaults, and seeded is set so that drawing does not reseed from
// the clock.
RandomGeneratorState SeededAt(std::uint32_t z, std::uint32_t w) {
    RandomGeneratorState state;
    state.z = z;
    state.w = w;
    state.seeded = true;
    return state;
}

// FillRandom takes an int length, which is the same type Draw takes.
std::vector<std::uint8_t> Draw(int count) {
    std::vector<std::uint8_t> bytes(count);
    FillRandom(bytes.data(), count);
    return bytes;
}

void ExpectSameState(const RandomGeneratorState& a, const RandomGeneratorState& b) {
    EXPECT_EQ(a.z, b.z);
    EXPECT_EQ(a.w, b.w);
    EXPECT_EQ(a.output, b.output);
    EXPECT_EQ(a.byteIndex, b.byteIndex);
    EXPECT_EQ(a.seeded, b.seeded);
}

// Two steps from z = w = 1 worked by hand; each word comes out low byte first.
TEST(FillRandom, StepsTheMultiplyWithCarryPair) {
    test::SetRandomGeneratorState(SeededAt(1, 1));
    EXPECT_EQ(Draw(8), (std::vector<std::uint8_t>{0x50, 0x46, 0x69, 0x90, 0x00, 0xd9, 0x60, 0x5e}));
}

TEST(FillRandom, ConsecutiveCallsContinueOneStream) {
    const auto start = SeededAt(0x12345678u, 0x9abcdef0u);
    test::SetRandomGeneratorState(start);
    const auto whole = Draw(24);

    // Each split ends some calls in the middle of a word, for example {1, 3, 4, 16} stops after 1
    // byte and then after 4, so the leftover bytes of a word must carry into the next call.
    const std::vector<std::vector<int>> kSplits = {
        {2, 2, 20}, {1, 3, 4, 16}, {3, 5, 7, 9}, {1, 1, 1, 1, 1, 19}, {23, 1}};
    for (const auto& split : kSplits) {
        test::SetRandomGeneratorState(start);
        std::vector<std::uint8_t> pieces;
        for (int n : split) {
            const auto piece = Draw(n);
            pieces.insert(pieces.end(), piece.begin(), piece.end());
        }
        EXPECT_EQ(pieces, whole) << "first piece " << split.front();
    }

    test::SetRandomGeneratorState(start);
    // FillRandom and NextRandomByte must share one position, so three bytes from one and 21 from
    // the other still match the 24-byte draw.
    std::vector<std::uint8_t> oneByOne = Draw(3);
    for (int i = 3; i < 24; ++i) {
        oneByOne.push_back(NextRandomByte());
    }
    EXPECT_EQ(oneByOne, whole);
}

TEST(FillRandom, ZeroOrNegativeLengthConsumesNothing) {
    test::SetRandomGeneratorState(SeededAt(777, 555));
    // Leaving byteIndex in the middle of a word makes any stray consumption show up in the state
    // comparison.
    Draw(2); // mid-word
    const auto before = test::ReadRandomGeneratorState();
    std::uint8_t guard = 0xa5;
    // A negative length must neither write to the buffer nor move the stream, including a large
    // magnitude such as -100000.
    for (std::int32_t length : {0, -1, -100000}) {
        FillRandom(&guard, length);
    }
    EXPECT_EQ(guard, 0xa5);
    ExpectSameState(test::ReadRandomGeneratorState(), before);
}

// Whole seconds of the system clock since its epoch, the value the generator's seed is compared
// against.
std::int64_t CalendarSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(FillRandom, FirstUseSeedsFromCalendarSecondsWithoutEmitting) {
    test::SetRandomGeneratorState(RandomGeneratorState{});
    const auto before = CalendarSeconds();
    // A null buffer with length zero is enough to trigger seeding.
    FillRandom(nullptr, 0);
    const auto after = CalendarSeconds();
    const auto seeded = test::ReadRandomGeneratorState();
    EXPECT_TRUE(seeded.seeded);
    // The seed is bracketed by readings taken before and after the call, each cut to 32 bits to
    // match z.
    EXPECT_GE(seeded.z, static_cast<std::uint32_t>(before));
    EXPECT_LE(seeded.z, static_cast<std::uint32_t>(after));
    EXPECT_EQ(seeded.w, 0u);
    // A byteIndex of 4 leaves no buffered bytes, so the first byte drawn comes from a new step.
    EXPECT_EQ(seeded.byteIndex, 4);

    test::SetRandomGeneratorState(RandomGeneratorState{});
    (void)NextRandomByte(); // only its seeding is looked at
    EXPECT_TRUE(test::ReadRandomGeneratorState().seeded);
}

// Calendar seconds fit 32 bits, so w starts at 0 and stays there: each step's word is z << 16.
TEST(FillRandom, CalendarSeedLeavesFirstTwoBytesOfEachStepZero) {
    test::SetRandomGeneratorState(RandomGeneratorState{});
    const auto bytes = Draw(256);
    bool upperBytesVary = false;
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        EXPECT_EQ(bytes[at], 0) << "step " << at / 4;
        EXPECT_EQ(bytes[at + 1], 0) << "step " << at / 4;
        upperBytesVary = upperBytesVary || bytes[at + 2] != bytes[2] || bytes[at + 3] != bytes[3];
    }
    // Without this check, a generator stuck on one word would also pass the zero-byte checks.
    EXPECT_TRUE(upperBytesVary);
}

} // namespace
} // namespace kestrum::core
