// The 15 round keys as the AES-NI instructions take them, wiped when they end, and the byte order between
// them and the schedule words of core/cipher/aes.h. Only for the files built with -maes.
#pragma once

#include <immintrin.h>
#include <string.h>

namespace kestrum::core::aes_ni {

inline constexpr int kRounds = 14;

struct RoundKeys {
    __m128i key[kRounds + 1];
    ~RoundKeys() { explicit_bzero(key, sizeof key); }
};

// The schedules hold each word with its first byte highest; the instructions want the standard's byte order.
// The swap is its own inverse.
[[nodiscard]] inline __m128i SwapWordBytes(__m128i value) {
    return _mm_shuffle_epi8(value, _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3));
}

} // namespace kestrum::core::aes_ni
