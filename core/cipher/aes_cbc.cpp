/*
 * Runs AES-256-CBC over a buffer of whole blocks. The plain entry points take the path fixed once
 * from the CPU. The On forms check the schedule's round count, then either hand the whole buffer
 * to the AES-NI routines or walk it through the one-block table CBC steps. Either way, chain is
 * threaded through every block.
 */
#include "core/cipher/aes_cbc.h"

#if KESTRUM_WITH_AES_NI
#include "core/cipher/aes_ni/aes_ni_cbc.h"
#endif

namespace kestrum::core {

int EncryptCbcBlocksOn(AesPath path, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain,
                       const AesEncryptSchedule& schedule) {
    // A zeroed schedule records 0 rounds, so an unmade one is refused here before chain or out is
    // touched.
    if (schedule.rounds != kAesRounds) {
        return kBlockNoSchedule;
    }
#if KESTRUM_WITH_AES_NI
    if (path == AesPath::AesNi) {
        // The AES-NI routine reads the words without checking the round count, which is why the
        // check above must come first.
        aes_ni::EncryptCbc(schedule.words, in, out, blocks, chain);
        return kBlockDone;
    }
#endif
    // Block i sits at byte 16·i of both buffers: with blocks = 3 the steps cover bytes 0–15, 16–31
    // and 32–47. Each step leaves its ciphertext in chain for the next. With blocks = 0, nothing
    // is written and chain is left as it was.
    for (std::size_t i = 0; i < blocks; ++i) {
        // The schedule was checked above.
        (void)EncryptBlockCbcOn(AesPath::Table, in + kAesBlockBytes * i, out + kAesBlockBytes * i, chain, schedule);
    }
    return kBlockDone;
}

int DecryptCbcBlocksOn(AesPath path, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain,
                       const AesDecryptSchedule& schedule) {
    if (schedule.rounds != kAesRounds) {
        return kBlockNoSchedule;
    }
#if KESTRUM_WITH_AES_NI
    if (path == AesPath::AesNi) {
        aes_ni::DecryptCbc(schedule.words, in, out, blocks, chain);
        return kBlockDone;
    }
#endif
    // Chain carries each ciphertext block into the next step and ends holding the last one, ready
    // for a following call on the same stream.
    for (std::size_t i = 0; i < blocks; ++i) {
        // The schedule was checked above.
        (void)DecryptBlockCbcOn(AesPath::Table, in + kAesBlockBytes * i, out + kAesBlockBytes * i, chain, schedule);
    }
    return kBlockDone;
}

int EncryptCbcBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain,
                     const AesEncryptSchedule& schedule) {
    // The path is decided on the first call, so every call in a process takes the same one.
    return EncryptCbcBlocksOn(ActiveAesPath(), in, out, blocks, chain, schedule);
}

int DecryptCbcBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain,
                     const AesDecryptSchedule& schedule) {
    return DecryptCbcBlocksOn(ActiveAesPath(), in, out, blocks, chain, schedule);
}

} // namespace kestrum::core
