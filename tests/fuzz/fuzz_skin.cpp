// Fuzz entry point: any bytes as a drop-target skin file, and as one frame's bitmap.
#include <cstdint>
#include <span>

#include "core/skin/skin_bitmap.h"
#include "core/skin/target_skin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    const std::span<const std::uint8_t> input(data, size);
    TargetSkin skin;
    LoadSkinBytes(skin, input);
    FreeSkin(skin);
    BmpToBitmap(input);
    return 0;
}
