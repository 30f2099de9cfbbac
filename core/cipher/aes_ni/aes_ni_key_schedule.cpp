#include "core/cipher/aes_ni/aes_ni_key_schedule.h"

#include "core/cipher/aes_ni/round_keys.h"

namespace kestrum::core::aes_ni {

namespace {

// x with each earlier 32-bit lane XORed in: the running XOR of the previous round key's words.
[[nodiscard]] inline __m128i PrefixXor(__m128i x) {
    __m128i shifted = _mm_slli_si128(x, 4);
    x = _mm_xor_si128(x, shifted);
    shifted = _mm_slli_si128(shifted, 4);
    x = _mm_xor_si128(x, shifted);
    shifted = _mm_slli_si128(shifted, 4);
    return _mm_xor_si128(x, shifted);
}

// The even round key: RotWord, SubWord and the round constant on the last word of the odd one before.
template <int RoundConstant> [[nodiscard]] inline __m128i NextEven(__m128i even, __m128i odd) {
    const __m128i assist = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(odd, RoundConstant), 0xFF);
    return _mm_xor_si128(PrefixXor(even), assist);
}

// The odd round key: SubWord alone on the last word of the even one before.
[[nodiscard]] inline __m128i NextOdd(__m128i odd, __m128i even) {
    const __m128i assist = _mm_shuffle_epi32(_mm_aeskeygenassist_si128(even, 0), 0xAA);
    return _mm_xor_si128(PrefixXor(odd), assist);
}

void Expand(const std::uint8_t* key, RoundKeys& keys) {
    __m128i* k = keys.key;
    k[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
    k[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
    k[2] = NextEven<0x01>(k[0], k[1]);
    k[3] = NextOdd(k[1], k[2]);
    k[4] = NextEven<0x02>(k[2], k[3]);
    k[5] = NextOdd(k[3], k[4]);
    k[6] = NextEven<0x04>(k[4], k[5]);
    k[7] = NextOdd(k[5], k[6]);
    k[8] = NextEven<0x08>(k[6], k[7]);
    k[9] = NextOdd(k[7], k[8]);
    k[10] = NextEven<0x10>(k[8], k[9]);
    k[11] = NextOdd(k[9], k[10]);
    k[12] = NextEven<0x20>(k[10], k[11]);
    k[13] = NextOdd(k[11], k[12]);
    k[14] = NextEven<0x40>(k[12], k[13]);
}

inline void StoreWords(std::uint32_t* words, __m128i roundKey) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), SwapWordBytes(roundKey));
}

} // namespace

void MakeEncryptWords(const std::uint8_t* key, std::uint32_t* encryptWords) {
    RoundKeys keys;
    Expand(key, keys);
    for (int round = 0; round <= kRounds; ++round) {
        StoreWords(encryptWords + 4 * round, keys.key[round]);
    }
}

void MakeDecryptWords(const std::uint8_t* key, std::uint32_t* decryptWords) {
    RoundKeys keys;
    Expand(key, keys);
    StoreWords(decryptWords, keys.key[kRounds]);
    for (int round = 1; round < kRounds; ++round) {
        StoreWords(decryptWords + 4 * round, _mm_aesimc_si128(keys.key[kRounds - round]));
    }
    StoreWords(decryptWords + 4 * kRounds, keys.key[0]);
}

} // namespace kestrum::core::aes_ni
