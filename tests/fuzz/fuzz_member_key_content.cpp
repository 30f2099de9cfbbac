// Fuzz entry point: any bytes as the plain image inside a member key, as the import checks it once
// the container's digest has passed (which a mutated sealed file never does).
#include <cstdint>
#include <span>

#include "core/keys/member_key_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    const std::span<const std::uint8_t> image(data, size);
    ImportWorkRecord work;
    // Any outcome is right for fuzzed input; only a crash is a finding.
    (void)CheckMemberKeyImage(work, image);
    ImportWorkRecord unprotected;
    (void)IsUnprotectedMemberKey(unprotected, image);
    return 0;
}
