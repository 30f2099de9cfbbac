/*
 * Keeps one process-wide pair of 32-bit multiply-with-carry states, seeded on first use from the
 * seed clock. Each combined 32-bit output is handed out low byte first.
 */
#include "core/cipher/random.h"

#include "core/cipher/random_state.h"
#include "core/cipher/seed_clock.h"

namespace kestrum::core {

namespace random_detail {

RandomGeneratorState& ProcessRandomState() {
    static RandomGeneratorState state;
    return state;
}

} // namespace random_detail

namespace {

void SeedOnFirstUse(random_detail::RandomGeneratorState& s) {
    if (s.seeded) {
        return;
    }
    // The flag is set before the clock is read, and nothing clears it, so the state is seeded only
    // once.
    s.seeded = true;
    const std::uint64_t reading = ReadRandomSeedClock();
    s.z = static_cast<std::uint32_t>(reading);
    s.w = static_cast<std::uint32_t>(reading >> 32);
}

[[nodiscard]] std::uint8_t NextByte(random_detail::RandomGeneratorState& s) {
    // An index of 4 means the current output is used up. Then z and w each multiply their low 16
    // bits and add their high 16 as carry. For output 0x11223344 the bytes come out as 0x44, 0x33,
    // 0x22, 0x11.
    if (s.byteIndex == 4) {
        s.z = 36969u * (s.z & 0xFFFFu) + (s.z >> 16);
        s.w = 18000u * (s.w & 0xFFFFu) + (s.w >> 16);
        s.output = (s.z << 16) + s.w;
        s.byteIndex = 0;
    }
    const auto byte = static_cast<std::uint8_t>(s.output >> (8 * s.byteIndex));
    ++s.byteIndex;
    return byte;
}

} // namespace

void FillRandom(std::uint8_t* buffer, std::int32_t length) {
    auto& s = random_detail::ProcessRandomState();
    SeedOnFirstUse(s);
    // For a length of 0 or below the loop never runs, so no byte of the stream is consumed.
    for (std::int32_t i = 0; i < length; ++i) {
        buffer[i] = NextByte(s);
    }
}

std::uint8_t NextRandomByte() {
    auto& s = random_detail::ProcessRandomState();
    SeedOnFirstUse(s);
    return NextByte(s);
}

} // namespace kestrum::core
