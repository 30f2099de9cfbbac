// Fuzz entry point: any bytes as the decrypted text of the skin list. A list that reads never names more
// skins than can be installed.
#include <cstdint>
#include <string>
#include <vector>

#include "core/skin_list/target_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    std::vector<std::u16string> lines;
    const int result = ParseTargetListText(std::string(reinterpret_cast<const char*>(data), size), lines);
    if ((result == kTargetListRead && lines.size() > kMaxInstalledTargets) ||
        (result != kTargetListRead && !lines.empty())) {
        __builtin_trap();
    }
    return 0;
}
