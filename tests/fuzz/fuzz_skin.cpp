// Fuzz entry point: the drop-target skin. The input is read as a .tgt file and as one frame's bitmap;
// it is also taken as a skin whose first 16 bytes are the plain header, which is encrypted under the
// skin key as the skin maker encrypts it, so that the frame reader behind the header gets every
// mutation.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/cipher/aes.h"
#include "core/format/byte_order.h"
#include "core/skin/skin_bitmap.h"
#include "core/skin/skin_header.h"
#include "core/skin/target_skin.h"

namespace {

using namespace kestrum::core;

const AesEncryptSchedule& SkinKeySchedule() {
    static const AesEncryptSchedule schedule = [] {
        AesEncryptSchedule made{};
        MakeEncryptKeySchedule(reinterpret_cast<const std::uint8_t*>(SkinKeyText()), made);
        return made;
    }();
    return schedule;
}

void Load(std::span<const std::uint8_t> bytes) {
    TargetSkin skin;
    // Any outcome is right for fuzzed input; only a crash is a finding.
    (void)LoadSkinBytes(skin, bytes);
    FreeSkin(skin);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    Load(input);
    (void)BmpToBitmap(input);

    std::array<std::uint8_t, kSkinHeaderBlock> header{};
    const std::size_t headerBytes = std::min(size, header.size());
    std::copy_n(data, headerBytes, header.begin());
    std::vector<std::uint8_t> skin(4 + kSkinHeaderBlock);
    kestrum::core::detail::StoreLe32(skin.data(), kSkinHeaderBlock);
    if (EncryptBlock(header.data(), skin.data() + 4, SkinKeySchedule()) != kBlockDone) {
        __builtin_trap();
    }
    skin.insert(skin.end(), data + headerBytes, data + size);
    Load(skin);
    return 0;
}
