/*
 * Decides once, from CPUID leaf 1, whether AES runs on the processor's instructions or on the
 * table rounds, and tells callers which paths they may choose.
 */
#include "core/cipher/aes_path.h"

#if KESTRUM_WITH_AES_NI
#include <cpuid.h>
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
    // All three ECX feature bits must be set; if any one is missing, the table path is used.
    return (ecx & (kSsse3 | kSse41 | kAes)) == (kSsse3 | kSse41 | kAes);
#else
    return false;
#endif
}

} // namespace

AesPath ActiveAesPath() {
    // Set on the first call; later calls reuse it without querying the CPU again.
    static const AesPath path = CpuHasAesNi() ? AesPath::AesNi : AesPath::Table;
    return path;
}

bool IsAesPathAvailable(AesPath path) {
    // Table is always available; AES-NI only when the CPU check chose it.
    return path == AesPath::Table || ActiveAesPath() == AesPath::AesNi;
}

const char* AesPathName(AesPath path) {
    return path == AesPath::AesNi ? "AES-NI" : "table";
}

} // namespace kestrum::core
