#include "core/cipher/aes_cbc.h"

#if KESTRUM_WITH_AES_NI
#include <cpuid.h>

#include "core/cipher/aes_ni/aes_ni_cbc.h"
#endif

namespace kestrum::core {

namespace {

bool CpuHasAesNi() {
#if KESTRUM_WITH_AES_NI
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return false;
    }
    constexpr unsigned kSsse3 = 1u << 9;
    constexpr unsigned kSse41 = 1u << 19;
    constexpr unsigned kAes = 1u << 25;
    return (ecx & (kSsse3 | kSse41 | kAes)) == (kSsse3 | kSse41 | kAes);
#else
    return false;
#endif
}

} // namespace

AesPath ActiveAesPath() {
    static const AesPath path = CpuHasAesNi() ? AesPath::AesNi : AesPath::Table;
    return path;
}

bool IsAesPathAvailable(AesPath path) {
    return path == AesPath::Table || ActiveAesPath() == AesPath::AesNi;
}

const char* AesPathName(AesPath path) {
    return path == AesPath::AesNi ? "AES-NI" : "table";
}

int EncryptCbcBlocksOn(AesPath path, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain,
                       const AesEncryptSchedule& schedule) {
    if (schedule.rounds != kAesRounds) {
        return kBlockNoSchedule;
    }
#if KESTRUM_WITH_AES_NI
    if (path == AesPath::AesNi) {
        aes_ni::EncryptCbc(schedule.words, in, out, blocks, chain);
        return kBlockDone;
    }
#endif
    for (std::size_t i = 0; i < blocks; ++i) {
        // The schedule was checked above.
        (void)EncryptBlockCbc(in + kAesBlockBytes * i, out + kAesBlockBytes * i, chain, schedule);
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
    for (std::size_t i = 0; i < blocks; ++i) {
        // The schedule was checked above.
        (void)DecryptBlockCbc(in + kAesBlockBytes * i, out + kAesBlockBytes * i, chain, schedule);
    }
    return kBlockDone;
}

int EncryptCbcBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain,
                     const AesEncryptSchedule& schedule) {
    return EncryptCbcBlocksOn(ActiveAesPath(), in, out, blocks, chain, schedule);
}

int DecryptCbcBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, std::uint8_t* chain,
                     const AesDecryptSchedule& schedule) {
    return DecryptCbcBlocksOn(ActiveAesPath(), in, out, blocks, chain, schedule);
}

} // namespace kestrum::core
