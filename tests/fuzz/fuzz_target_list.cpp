// Fuzz entry point: any bytes as the decrypted text of the skin list. A list that reads never names more
// skins than can be installed. Its names are decoded in the user's code page, which lives in the hive.
#include <cstdint>
#include <string>
#include <vector>

#include "core/skin_list/target_list.h"
#include "tests/fuzz/private_user.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    kestrum::test::UsePrivateUser();
    std::vector<std::u16string> lines;
    const int result = ParseTargetListText(std::string(reinterpret_cast<const char*>(data), size), lines);
    if ((result == kTargetListRead && lines.size() > kMaxInstalledTargets) ||
        (result != kTargetListRead && !lines.empty())) {
        __builtin_trap();
    }
    return 0;
}
