/*
 * Portable table-driven AES with a 32-byte key and kAesRounds rounds, plus an AES-NI path compiled
 * in when KESTRUM_WITH_AES_NI is set. Each public call comes in an On form that takes the path
 * explicitly and a plain form that asks ActiveAesPath. The Make functions set schedule.rounds, and
 * every block call refuses a schedule whose rounds differs from kAesRounds. Portable decryption
 * uses the equivalent inverse cipher: the encryption schedule reversed, with InvMixColumn applied
 * to the inner round keys, so DecryptWords has the same round shape as EncryptWords.
 */
#include "core/cipher/aes.h"

#include "core/cipher/aes_tables.h"

#include <bit>
#include <cstring>

#if KESTRUM_WITH_AES_NI
#include "core/cipher/aes_ni/aes_ni_cbc.h"
#include "core/cipher/aes_ni/aes_ni_key_schedule.h"
#endif

namespace kestrum::core {

namespace {

using aes_tables::kTables;

// Loads big-endian so that the block's first byte lands in the top byte, which Row0 takes. The
// memcpy needs no alignment, and on little-endian hosts the bytes are swapped afterwards.
[[gnu::always_inline]] inline std::uint32_t LoadWord(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::little) {
        v = __builtin_bswap32(v);
    }
    return v;
}

// Inverse of LoadWord, so StoreState writes bytes back in the order LoadState read them.
[[gnu::always_inline]] inline void StoreWord(std::uint8_t* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        v = __builtin_bswap32(v);
    }
    std::memcpy(p, &v, 4);
}

// Row0 to Row3 pick the state's rows out of a column word, most significant byte first.
[[gnu::always_inline]] inline std::uint32_t Row0(std::uint32_t x) {
    return x >> 24;
}
[[gnu::always_inline]] inline std::uint32_t Row1(std::uint32_t x) {
    return (x >> 16) & 0xFF;
}
[[gnu::always_inline]] inline std::uint32_t Row2(std::uint32_t x) {
    return (x >> 8) & 0xFF;
}
[[gnu::always_inline]] inline std::uint32_t Row3(std::uint32_t x) {
    return x & 0xFF;
}

// The four column words of the 4x4 byte state, each packed big-endian by LoadWord.
struct State {
    std::uint32_t c0, c1, c2, c3;
};

// Row r of the output column j comes from input column j + r (ShiftRows).
[[gnu::always_inline]] inline State ForwardRound(const State& s, const std::uint32_t* rk,
                                                 const std::array<aes_tables::Table, 4>& t) {
    // Each lookup folds one row's byte substitution and column-mixing share into a word; XORing
    // four of them with the round key yields a whole new column.
    return {t[0][Row0(s.c0)] ^ t[1][Row1(s.c1)] ^ t[2][Row2(s.c2)] ^ t[3][Row3(s.c3)] ^ rk[0],
            t[0][Row0(s.c1)] ^ t[1][Row1(s.c2)] ^ t[2][Row2(s.c3)] ^ t[3][Row3(s.c0)] ^ rk[1],
            t[0][Row0(s.c2)] ^ t[1][Row1(s.c3)] ^ t[2][Row2(s.c0)] ^ t[3][Row3(s.c1)] ^ rk[2],
            t[0][Row0(s.c3)] ^ t[1][Row1(s.c0)] ^ t[2][Row2(s.c1)] ^ t[3][Row3(s.c2)] ^ rk[3]};
}

// Row r of the output column j comes from input column j - r (InvShiftRows).
[[gnu::always_inline]] inline State InverseRound(const State& s, const std::uint32_t* rk,
                                                 const std::array<aes_tables::Table, 4>& t) {
    return {t[0][Row0(s.c0)] ^ t[1][Row1(s.c3)] ^ t[2][Row2(s.c2)] ^ t[3][Row3(s.c1)] ^ rk[0],
            t[0][Row0(s.c1)] ^ t[1][Row1(s.c0)] ^ t[2][Row2(s.c3)] ^ t[3][Row3(s.c2)] ^ rk[1],
            t[0][Row0(s.c2)] ^ t[1][Row1(s.c1)] ^ t[2][Row2(s.c0)] ^ t[3][Row3(s.c3)] ^ rk[2],
            t[0][Row0(s.c3)] ^ t[1][Row1(s.c2)] ^ t[2][Row2(s.c1)] ^ t[3][Row3(s.c0)] ^ rk[3]};
}

// Loads the block and applies the first AddRoundKey with round key 0 in the same step.
[[gnu::always_inline]] inline State LoadState(const std::uint8_t* in, const std::uint32_t* rk) {
    return {LoadWord(in) ^ rk[0], LoadWord(in + 4) ^ rk[1], LoadWord(in + 8) ^ rk[2], LoadWord(in + 12) ^ rk[3]};
}

[[gnu::always_inline]] inline void StoreState(std::uint8_t* out, const State& s) {
    StoreWord(out, s.c0);
    StoreWord(out + 4, s.c1);
    StoreWord(out + 8, s.c2);
    StoreWord(out + 12, s.c3);
}

// Uses the last-round tables, whose four lookups each place only the substituted byte in its own
// row, so the word is substituted without column mixing.
[[gnu::always_inline]] inline std::uint32_t SubWord(std::uint32_t x) {
    const auto& s = kTables.forwardLast;
    return s[0][Row0(x)] ^ s[1][Row1(x)] ^ s[2][Row2(x)] ^ s[3][Row3(x)];
}

// SubWord(RotWord(x)): byte row r + 1 moves to row r.
[[gnu::always_inline]] inline std::uint32_t SubRotWord(std::uint32_t x) {
    const auto& s = kTables.forwardLast;
    return s[0][Row1(x)] ^ s[1][Row2(x)] ^ s[2][Row3(x)] ^ s[3][Row0(x)];
}

[[gnu::always_inline]] inline std::uint32_t InvMixColumn(std::uint32_t x) {
    const auto& m = kTables.invMixColumn;
    return m[0][Row0(x)] ^ m[1][Row1(x)] ^ m[2][Row2(x)] ^ m[3][Row3(x)];
}

// Words i to i + 7 of the expansion (i a multiple of 8), from the eight before them.
[[gnu::always_inline]] inline void ExpandEight(std::uint32_t* w, std::uint32_t roundConstant) {
    // Only the first word of each group of eight takes the rotation and the round constant; the
    // fifth takes a plain SubWord, a step that only the eight-word key schedule has.
    w[0] = w[-8] ^ SubRotWord(w[-1]) ^ roundConstant;
    w[1] = w[-7] ^ w[0];
    w[2] = w[-6] ^ w[1];
    w[3] = w[-5] ^ w[2];
    w[4] = w[-4] ^ SubWord(w[3]);
    w[5] = w[-3] ^ w[4];
    w[6] = w[-2] ^ w[5];
    w[7] = w[-1] ^ w[6];
}

[[gnu::always_inline]] inline void ExpandLastFour(std::uint32_t* w, std::uint32_t roundConstant) {
    // The schedule needs 60 words (15 round keys of 4). Words 8 to 55 come from six full groups,
    // so the seventh group stops after its first four words.
    w[0] = w[-8] ^ SubRotWord(w[-1]) ^ roundConstant;
    w[1] = w[-7] ^ w[0];
    w[2] = w[-6] ^ w[1];
    w[3] = w[-5] ^ w[2];
}

[[gnu::always_inline]] inline void ExpandKey(const std::uint8_t* key, std::uint32_t* w) {
    // The 32-byte key fills words 0 to 7 directly; the round constant doubles from 0x01 to 0x40 in
    // the top byte, one per group.
    for (int i = 0; i < 8; ++i) {
        w[i] = LoadWord(key + 4 * i);
    }
    ExpandEight(w + 8, 0x01000000u);
    ExpandEight(w + 16, 0x02000000u);
    ExpandEight(w + 24, 0x04000000u);
    ExpandEight(w + 32, 0x08000000u);
    ExpandEight(w + 40, 0x10000000u);
    ExpandEight(w + 48, 0x20000000u);
    ExpandLastFour(w + 56, 0x40000000u);
}

// Decryption round key `round` is encryption round key 14 - round.
[[gnu::always_inline]] inline void CopyRoundKey(std::uint32_t* d, const std::uint32_t* e, int round) {
    // The first and last decryption round keys are used unchanged, since the initial and final
    // AddRoundKey have no column mixing to undo.
    std::memcpy(d + 4 * round, e + 4 * (kAesRounds - round), 16);
}

[[gnu::always_inline]] inline void MixRoundKey(std::uint32_t* d, const std::uint32_t* e, int round) {
    // Inner round keys pass through InvMixColumn so that InverseRound can add them after its own
    // mixing. For example, decryption key 1 is encryption key 13 with each column inverse-mixed.
    const std::uint32_t* from = e + 4 * (kAesRounds - round);
    std::uint32_t* to = d + 4 * round;
    to[0] = InvMixColumn(from[0]);
    to[1] = InvMixColumn(from[1]);
    to[2] = InvMixColumn(from[2]);
    to[3] = InvMixColumn(from[3]);
}

[[gnu::always_inline]] inline bool IsWordAligned(const void* p) {
    return (reinterpret_cast<std::uintptr_t>(p) & 3) == 0;
}

// XORs 16 bytes of from into into.
[[gnu::always_inline]] inline void XorBlock(std::uint8_t* into, const std::uint8_t* from) {
    // Words are XORed through memcpy only when both pointers are 4-byte aligned; otherwise the
    // loop goes byte by byte.
    if (IsWordAligned(into) && IsWordAligned(from)) {
        auto* a = static_cast<std::uint8_t*>(__builtin_assume_aligned(into, 4));
        const auto* b = static_cast<const std::uint8_t*>(__builtin_assume_aligned(from, 4));
        for (int i = 0; i < kAesBlockBytes; i += 4) {
            std::uint32_t x, y;
            std::memcpy(&x, a + i, 4);
            std::memcpy(&y, b + i, 4);
            x ^= y;
            std::memcpy(a + i, &x, 4);
        }
    } else {
        for (int i = 0; i < kAesBlockBytes; ++i) {
            into[i] ^= from[i];
        }
    }
}

// The fully unrolled rounds; the callers check the round count first.
[[gnu::always_inline]] inline void EncryptWords(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* rk) {
    // Round key 0 is added in LoadState, and rounds 1 to 13 step rk by four words. Round 14 uses
    // the last-round tables with key words 56 to 59.
    const auto& t = kTables.forward;
    State s = LoadState(in, rk);
    s = ForwardRound(s, rk + 4, t);
    s = ForwardRound(s, rk + 8, t);
    s = ForwardRound(s, rk + 12, t);
    s = ForwardRound(s, rk + 16, t);
    s = ForwardRound(s, rk + 20, t);
    s = ForwardRound(s, rk + 24, t);
    s = ForwardRound(s, rk + 28, t);
    s = ForwardRound(s, rk + 32, t);
    s = ForwardRound(s, rk + 36, t);
    s = ForwardRound(s, rk + 40, t);
    s = ForwardRound(s, rk + 44, t);
    s = ForwardRound(s, rk + 48, t);
    s = ForwardRound(s, rk + 52, t);
    s = ForwardRound(s, rk + 56, kTables.forwardLast);
    StoreState(out, s);
}

[[gnu::always_inline]] inline void DecryptWords(const std::uint8_t* in, std::uint8_t* out, const std::uint32_t* rk) {
    // Mirrors EncryptWords on the decryption schedule, whose keys MakeDecryptKeyScheduleOn has
    // already reversed and inverse-mixed.
    const auto& t = kTables.inverse;
    State s = LoadState(in, rk);
    s = InverseRound(s, rk + 4, t);
    s = InverseRound(s, rk + 8, t);
    s = InverseRound(s, rk + 12, t);
    s = InverseRound(s, rk + 16, t);
    s = InverseRound(s, rk + 20, t);
    s = InverseRound(s, rk + 24, t);
    s = InverseRound(s, rk + 28, t);
    s = InverseRound(s, rk + 32, t);
    s = InverseRound(s, rk + 36, t);
    s = InverseRound(s, rk + 40, t);
    s = InverseRound(s, rk + 44, t);
    s = InverseRound(s, rk + 48, t);
    s = InverseRound(s, rk + 52, t);
    s = InverseRound(s, rk + 56, kTables.inverseLast);
    StoreState(out, s);
}

} // namespace

int MakeEncryptKeyScheduleOn(AesPath path, const std::uint8_t* key, AesEncryptSchedule& schedule) {
#if KESTRUM_WITH_AES_NI
    if (path == AesPath::AesNi) {
        aes_ni::MakeEncryptWords(key, schedule.words);
        schedule.rounds = kAesRounds;
        return kScheduleMade;
    }
#endif
    (void)path;
    ExpandKey(key, schedule.words);
    schedule.rounds = kAesRounds;
    return kScheduleMade;
}

int MakeDecryptKeyScheduleOn(AesPath path, const std::uint8_t* key, AesDecryptSchedule& schedule) {
#if KESTRUM_WITH_AES_NI
    if (path == AesPath::AesNi) {
        aes_ni::MakeDecryptWords(key, schedule.words);
        schedule.rounds = kAesRounds;
        return kScheduleMade;
    }
#endif
    (void)path;
    // The encryption schedule is first built in this stack buffer, then rearranged into
    // schedule.words.
    std::uint32_t e[kAesScheduleWords];
    ExpandKey(key, e);
    std::uint32_t* d = schedule.words;
    CopyRoundKey(d, e, 0);
    MixRoundKey(d, e, 1);
    MixRoundKey(d, e, 2);
    MixRoundKey(d, e, 3);
    MixRoundKey(d, e, 4);
    MixRoundKey(d, e, 5);
    MixRoundKey(d, e, 6);
    MixRoundKey(d, e, 7);
    MixRoundKey(d, e, 8);
    MixRoundKey(d, e, 9);
    MixRoundKey(d, e, 10);
    MixRoundKey(d, e, 11);
    MixRoundKey(d, e, 12);
    MixRoundKey(d, e, 13);
    CopyRoundKey(d, e, 14);
    // explicit_bzero, unlike memset, is not removed as a dead store, so the expanded key does not
    // stay behind on the stack.
    explicit_bzero(e, sizeof e);
    schedule.rounds = kAesRounds;
    return kScheduleMade;
}

int EncryptBlockOn(AesPath path, const std::uint8_t* in, std::uint8_t* out, const AesEncryptSchedule& schedule) {
    // Refuses a schedule that the Make functions did not fill, returning kBlockNoSchedule without
    // writing out.
    if (schedule.rounds != kAesRounds) {
        return kBlockNoSchedule;
    }
#if KESTRUM_WITH_AES_NI
    if (path == AesPath::AesNi) {
        // One block of CBC from a zero chain is the block cipher itself.
        std::uint8_t chain[kAesBlockBytes] = {};
        aes_ni::EncryptCbc(schedule.words, in, out, 1, chain);
        return kBlockDone;
    }
#endif
    (void)path;
    EncryptWords(in, out, schedule.words);
    return kBlockDone;
}

int DecryptBlockOn(AesPath path, const std::uint8_t* in, std::uint8_t* out, const AesDecryptSchedule& schedule) {
    if (schedule.rounds != kAesRounds) {
        return kBlockNoSchedule;
    }
#if KESTRUM_WITH_AES_NI
    if (path == AesPath::AesNi) {
        // A zero chain makes the single-block CBC decryption XOR with zeros, leaving the plain
        // block decryption.
        std::uint8_t chain[kAesBlockBytes] = {};
        aes_ni::DecryptCbc(schedule.words, in, out, 1, chain);
        return kBlockDone;
    }
#endif
    (void)path;
    DecryptWords(in, out, schedule.words);
    return kBlockDone;
}

int EncryptBlockCbcOn(AesPath path, const std::uint8_t* in, std::uint8_t* out, std::uint8_t* chain,
                      const AesEncryptSchedule& schedule) {
    if (schedule.rounds != kAesRounds) {
        XorBlock(chain, in);
        return kBlockNoSchedule;
    }
#if KESTRUM_WITH_AES_NI
    if (path == AesPath::AesNi) {
        aes_ni::EncryptCbc(schedule.words, in, out, 1, chain);
        return kBlockDone;
    }
#endif
    (void)path;
    // The chain holds the previous ciphertext, or the IV for the first block. XORing in the
    // plaintext and encrypting in place leaves the new ciphertext in chain, ready for the next
    // block, and memmove copies it out even if out overlaps in or chain.
    XorBlock(chain, in);
    EncryptWords(chain, chain, schedule.words);
    std::memmove(out, chain, kAesBlockBytes);
    return kBlockDone;
}

int DecryptBlockCbcOn(AesPath path, const std::uint8_t* in, std::uint8_t* out, std::uint8_t* chain,
                      const AesDecryptSchedule& schedule) {
    if (schedule.rounds != kAesRounds) {
        return kBlockNoSchedule;
    }
#if KESTRUM_WITH_AES_NI
    if (path == AesPath::AesNi) {
        aes_ni::DecryptCbc(schedule.words, in, out, 1, chain);
        return kBlockDone;
    }
#endif
    (void)path;
    // in is saved first because out may be the same buffer as in, and the chain must become this
    // block's ciphertext only after the XOR has used the old chain.
    std::uint8_t saved[kAesBlockBytes];
    std::memcpy(saved, in, kAesBlockBytes);
    DecryptWords(in, out, schedule.words);
    XorBlock(out, chain);
    std::memcpy(chain, saved, kAesBlockBytes);
    return kBlockDone;
}

int MakeEncryptKeySchedule(const std::uint8_t* key, AesEncryptSchedule& schedule) {
    // The plain forms ask ActiveAesPath on each call and run on whichever path it returns.
    return MakeEncryptKeyScheduleOn(ActiveAesPath(), key, schedule);
}

int MakeDecryptKeySchedule(const std::uint8_t* key, AesDecryptSchedule& schedule) {
    return MakeDecryptKeyScheduleOn(ActiveAesPath(), key, schedule);
}

int EncryptBlock(const std::uint8_t* in, std::uint8_t* out, const AesEncryptSchedule& schedule) {
    return EncryptBlockOn(ActiveAesPath(), in, out, schedule);
}

int DecryptBlock(const std::uint8_t* in, std::uint8_t* out, const AesDecryptSchedule& schedule) {
    return DecryptBlockOn(ActiveAesPath(), in, out, schedule);
}

int EncryptBlockCbc(const std::uint8_t* in, std::uint8_t* out, std::uint8_t* chain,
                    const AesEncryptSchedule& schedule) {
    return EncryptBlockCbcOn(ActiveAesPath(), in, out, chain, schedule);
}

int DecryptBlockCbc(const std::uint8_t* in, std::uint8_t* out, std::uint8_t* chain,
                    const AesDecryptSchedule& schedule) {
    return DecryptBlockCbcOn(ActiveAesPath(), in, out, chain, schedule);
}

} // namespace kestrum::core
