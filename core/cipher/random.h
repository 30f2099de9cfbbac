// The process-wide multiply-with-carry byte stream behind random blocks and password filler.
// Seeded once, on first use, from ReadRandomSeedClock (seed_clock.h); never reseeded.
// Unguarded: a process draws from it on one thread at a time.
#pragma once

#include <cstdint>

namespace kestrum::core {

// Fills length bytes; a length of 0 or below writes and consumes nothing.
void FillRandom(std::uint8_t* buffer, std::int32_t length);

// The next byte of the same stream, as FillRandom(&byte, 1) would give it.
[[nodiscard]] std::uint8_t NextRandomByte();

} // namespace kestrum::core
