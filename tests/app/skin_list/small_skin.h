// A skin file the drop target would show: one frame, 4 x 3 unless told, under the product's skin key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/skin/skin_header.h"
#include "resources/skin_maker/skin_art.h"
#include "resources/skin_maker/skin_encoder.h"

namespace kestrum::test {

inline void WriteSmallSkin(const std::filesystem::path& path, std::uint16_t width = 4, std::uint16_t height = 3) {
    const skin_maker::SkinFileLayout layout{.key = core::SkinKeyText(),
                                            .frameCount = 1,
                                            .width = width,
                                            .height = height,
                                            .frames = {{100, skin_maker::DrawTargetPicture(width, height, 0)}}};
    const std::vector<std::uint8_t> bytes = skin_maker::EncodeSkinFile(layout);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace kestrum::test
