#include "core/cipher/aes_ni/aes_ni_cbc.h"

#include "core/cipher/aes_ni/round_keys.h"

namespace kestrum::core::aes_ni {

namespace {

constexpr int kLanes = 8;

inline void LoadRoundKeys(const std::uint32_t* words, RoundKeys& keys) {
    for (int round = 0; round <= kRounds; ++round) {
        keys.key[round] = SwapWordBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * round)));
    }
}

[[nodiscard]] inline __m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store(std::uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

} // namespace

// CBC is one chain of rounds: only they may stand on it. AESENCLAST(s, k) ^ x = AESENCLAST(s, k ^ x),
// so the next block's plain text and first round key, ready long before, are folded into the last
// round's key, and the ciphertext is taken back out of the result beside the chain.
void EncryptCbc(const std::uint32_t* encryptWords, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t* chain) {
    if (blocks == 0) {
        return;
    }
    RoundKeys keys;
    LoadRoundKeys(encryptWords, keys);
    __m128i state = _mm_xor_si128(Load(chain), _mm_xor_si128(Load(in), keys.key[0]));
    for (std::size_t i = 0; i + 1 < blocks; ++i) {
        const __m128i next = _mm_xor_si128(Load(in + 16 * (i + 1)), keys.key[0]);
        for (int round = 1; round < kRounds; ++round) {
            state = _mm_aesenc_si128(state, keys.key[round]);
        }
        state = _mm_aesenclast_si128(state, _mm_xor_si128(keys.key[kRounds], next));
        Store(out + 16 * i, _mm_xor_si128(state, next));
    }
    for (int round = 1; round < kRounds; ++round) {
        state = _mm_aesenc_si128(state, keys.key[round]);
    }
    state = _mm_aesenclast_si128(state, keys.key[kRounds]);
    Store(out + 16 * (blocks - 1), state);
    Store(chain, state);
}

// The decryption schedule is already the equivalent inverse cipher's, which is the form AESDEC takes.
void DecryptCbc(const std::uint32_t* decryptWords, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t* chain) {
    RoundKeys keys;
    LoadRoundKeys(decryptWords, keys);
    __m128i previous = Load(chain);
    std::size_t i = 0;
    // Every ciphertext block of a group is loaded before any output is stored, so in may be out.
    for (; i + kLanes <= blocks; i += kLanes) {
        __m128i cipher[kLanes];
        __m128i state[kLanes];
        for (int lane = 0; lane < kLanes; ++lane) {
            cipher[lane] = Load(in + 16 * (i + lane));
            state[lane] = _mm_xor_si128(cipher[lane], keys.key[0]);
        }
        for (int round = 1; round < kRounds; ++round) {
            for (int lane = 0; lane < kLanes; ++lane) {
                state[lane] = _mm_aesdec_si128(state[lane], keys.key[round]);
            }
        }
        for (int lane = 0; lane < kLanes; ++lane) {
            state[lane] = _mm_aesdeclast_si128(state[lane], keys.key[kRounds]);
        }
        Store(out + 16 * i, _mm_xor_si128(state[0], previous));
        for (int lane = 1; lane < kLanes; ++lane) {
            Store(out + 16 * (i + lane), _mm_xor_si128(state[lane], cipher[lane - 1]));
        }
        previous = cipher[kLanes - 1];
    }
    for (; i < blocks; ++i) {
        const __m128i cipher = Load(in + 16 * i);
        __m128i state = _mm_xor_si128(cipher, keys.key[0]);
        for (int round = 1; round < kRounds; ++round) {
            state = _mm_aesdec_si128(state, keys.key[round]);
        }
        state = _mm_aesdeclast_si128(state, keys.key[kRounds]);
        Store(out + 16 * i, _mm_xor_si128(state, previous));
        previous = cipher;
    }
    Store(chain, previous);
}

} // namespace kestrum::core::aes_ni
