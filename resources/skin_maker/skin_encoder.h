// Writes .tgt skin files: the header encrypted block by block under a 32-byte key, then the frames.
// Every field can be set apart from the frames, so the tests can make damaged skins too.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrum::skin_maker {

struct SkinFrameSource {
    std::uint16_t displayTimeMs = 0;
    std::vector<std::uint8_t> picture; // a BMP file image
};

struct SkinFileLayout {
    std::string_view key;            // 32 characters
    std::uint32_t headerLength = 16; // N: a multiple of 16 for a sound file
    std::uint16_t formatMarker = 10;
    std::uint16_t fileMarker = 70;
    std::uint16_t frameCount = 0; // as written in the header
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<SkinFrameSource> frames;
};

std::vector<std::uint8_t> EncodeSkinFile(const SkinFileLayout& layout);

} // namespace kestrum::skin_maker
