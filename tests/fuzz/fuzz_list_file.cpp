// Fuzz entry point: the list file, in memory. The input is read as a list file and as a key-store
// body under the built-in key, and it is also taken as the plain list, sealed as the list writer
// seals it and read back, which must give it unchanged.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "core/format/list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    const std::span<const std::uint8_t> input(data, size);
    CipherContext context;
    std::vector<std::uint8_t> plain(PlainBytesRoom(size));
    std::size_t kept = 0;
    // Any outcome is right for fuzzed input; only a crash is a finding.
    (void)DecryptListBytes(context, input, plain, kept);
    (void)DecryptStoreBytes(context, input, plain, kept);

    std::vector<std::uint8_t> list;
    if (EncryptListBytes(context, input, list) != 0) {
        __builtin_trap();
    }
    plain.assign(PlainBytesRoom(list.size()), 0);
    if (DecryptListBytes(context, list, plain, kept) != 0 || kept != size ||
        !std::equal(input.begin(), input.end(), plain.begin())) {
        __builtin_trap();
    }
    return 0;
}
