#include "core/cipher/seed_clock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace kestrum::core {

std::uint64_t ReadRandomSeedClock() {
#if defined(__x86_64__) || defined(__i386__)
    // lfence keeps earlier instructions from drifting past the read; rdtscp waits for them to
    // retire and the trailing lfence keeps later ones from starting before it.
    _mm_lfence();
    unsigned int processor = 0;
    const std::uint64_t ticks = __rdtscp(&processor);
    _mm_lfence();
    return ticks;
#elif defined(__aarch64__)
    std::uint64_t ticks = 0;
    asm volatile("isb\n\tmrs %0, cntvct_el0\n\tisb" : "=r"(ticks) : : "memory");
    return ticks;
#else
#error "kestrum_seed_tsc needs a cycle counter for this processor"
#endif
}

} // namespace kestrum::core
