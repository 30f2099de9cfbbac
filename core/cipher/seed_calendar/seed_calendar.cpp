// Only this definition may live in this file: the archive member must carry nothing else, so
// that a program linking kestrum_seed_tsc never pulls it in.
#include "core/cipher/seed_clock.h"

#include <chrono>

namespace kestrum::core {

std::uint64_t ReadRandomSeedClock() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

} // namespace kestrum::core
