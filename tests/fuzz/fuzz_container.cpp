// Fuzz entry point: the sealed container of a member key, in memory. The input is opened as a
// container under the fixed key, and it is also taken as the plain member-key image, sealed under
// that key, opened again (it must come back unchanged) and checked as the import checks it, so that
// the image checks behind the digest get every mutation.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/format/sealed_container.h"
#include "core/keys/member_key_check.h"

namespace {

constexpr std::array<std::uint8_t, 32> kKey{'f', 'u', 'z', 'z', '-', 'm', 'e', 'm', 'b', 'e', 'r'};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    const std::span<const std::uint8_t> input(data, size);
    CipherContext context;
    std::vector<std::uint8_t> plain(size);
    std::size_t kept = 0;
    // Any outcome is right for fuzzed input; only a crash is a finding.
    (void)OpenContainerBytes(context, input, kKey, plain, kept);

    std::vector<std::uint8_t> sealed;
    if (SealContainerBytes(context, input, kKey, sealed) != kSealContainerDone) {
        __builtin_trap();
    }
    plain.assign(sealed.size(), 0);
    if (OpenContainerBytes(context, sealed, kKey, plain, kept) != kOpenContainerDone ||
        !std::equal(input.begin(), input.end(), plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(kept))) {
        __builtin_trap();
    }
    ImportWorkRecord work;
    (void)CheckMemberKeyImage(work, std::span<const std::uint8_t>(plain.data(), kept));
    ImportWorkRecord unprotected;
    (void)IsUnprotectedMemberKey(unprotected, std::span<const std::uint8_t>(plain.data(), kept));
    return 0;
}
