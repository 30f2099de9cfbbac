// TargetSkin: the frames the drop target shows, each with its display time, loaded from a .tgt file
// or from the built-in picture. A failed load leaves the skin empty; nothing is reported.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/skin/skin_bitmap.h"

namespace kestrum::core {

// A .tgt file above this size is not read: no skin comes near it.
inline constexpr std::int64_t kMaxSkinFileSize = 64 * 1024 * 1024;

struct SkinFrame {
    std::uint16_t displayTimeMs = 0;
    SkinBitmap bitmap;
};

struct TargetSkin {
    std::uint16_t formatMarker = 0; // 10 while a skin is loaded
    std::uint16_t secondMarker = 0; // 70 after a .tgt load
    std::uint16_t frameCount = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<SkinFrame> frames;
};

// The size of the screen the drop target shows its window on, in pixels.
struct ScreenSize {
    int width = 0;
    int height = 0;
};

enum [[nodiscard]] LoadSkinResult : int{
    kSkinNotLoaded = 0, // the skin is empty
    kSkinLoaded = 1,
};

// A .tgt image in memory. A header that does not decrypt to the markers, a skin without frames or with
// a zero size or a side beyond kMaxSkinSide, a length beyond the bytes present, or a frame that is no
// usable BMP fails the load.
[[nodiscard]] int LoadSkinBytes(TargetSkin& skin, std::span<const std::uint8_t> bytes);
[[nodiscard]] int LoadSkinFile(TargetSkin& skin, const std::u16string& path);
// A .tgt file's bytes, read through one open that never follows a link at its name; false when it
// cannot be read or is larger than kMaxSkinFileSize. What was checked as a skin is what gets copied.
[[nodiscard]] bool ReadSkinFile(const std::u16string& path, std::vector<std::uint8_t>& bytes);
// The picture compiled into the program: one frame of 97 x 96 pixels.
[[nodiscard]] int LoadBuiltInSkin(TargetSkin& skin);
void FreeSkin(TargetSkin& skin);

// A skin larger than the screen would cover it and take every click: the drop target shows the built-in
// one instead, so such a skin is neither installed nor chosen.
[[nodiscard]] bool SkinFitsScreen(const TargetSkin& skin, ScreenSize screen);

// The built-in picture, a BMP file image (drawn by the skin maker at build time).
[[nodiscard]] std::span<const std::uint8_t> BuiltInSkinImage();

} // namespace kestrum::core
