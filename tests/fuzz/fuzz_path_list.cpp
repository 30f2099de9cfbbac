// Fuzz entry point: any bytes as a handed-over path list, read line by line in both encodings as
// the receiver reads it. The code pages of the 8-bit lines come from a private hive in memory and the
// user's folders lie in a scratch folder, never in a real account.
#include <cstdint>
#include <span>
#include <string>

#include "core/path_list/path_list_file.h"
#include "tests/fuzz/private_user.h"

namespace {

void ReadAllLines(std::span<const std::uint8_t> bytes, bool utf16) {
    kestrum::core::PathListCursor cursor{bytes, 0};
    std::u16string line;
    while (kestrum::core::ReadPathListLine(cursor, line, utf16) == 1) {
        if (cursor.position > bytes.size()) {
            __builtin_trap();
        }
        // Any outcome is right for fuzzed input; only a crash is a finding.
        (void)kestrum::core::TravelsInPathList(line);
        line.clear();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kestrum::test::UsePrivateUser();
    const std::span<const std::uint8_t> input(data, size);
    ReadAllLines(input, false);
    ReadAllLines(input, true);
    return 0;
}
