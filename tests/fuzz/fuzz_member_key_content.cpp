// Fuzz entry point: any bytes as the plain image inside a member key, as the import checks it once
// the container's digest has passed (which a mutated sealed file never does).
#include <cstdint>

#include "core/groups/group_table.h"
#include "core/keys/member_key_check.h"
#include "tests/core/format/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    const auto& scratch = kestrum::test::FuzzScratch::Get();
    const std::u16string plain = scratch.Write("member.tmp", data, size);
    ImportWorkRecord work;
    CheckMemberKeyImage(work, plain);
    ImportWorkRecord unprotected;
    IsUnprotectedMemberKey(unprotected, plain);
    return 0;
}
