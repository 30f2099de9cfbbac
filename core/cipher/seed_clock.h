// The clock that seeds the random stream. Each program picks its definition at link time:
// kestrum_core_seed_calendar (seconds since 1970 UTC, the default every core user gets) or
// kestrum_seed_tsc (the processor's time-stamp counter), which wins when linked directly.
#pragma once

#include <cstdint>

namespace kestrum::core {

[[nodiscard]] std::uint64_t ReadRandomSeedClock();

} // namespace kestrum::core
