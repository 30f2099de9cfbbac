// BmpToBitmap: a BMP file image (uncompressed; 1, 4, 8, 16, 24 or 32 bits per pixel; bottom-up or
// top-down) becomes a ready picture. 32-bit pixels are premultiplied by their alpha; the other depths are
// opaque and keep their colours. Every header field and the colour table are checked against the bytes
// present before anything is read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kestrum::core {

// The largest side a frame may have (the skin's sizes are 16-bit; this bounds the allocation).
inline constexpr int kMaxSkinSide = 4096;

struct SkinBitmap {
    int width = 0;
    int height = 0;
    // False for a picture without an alpha channel, which shows opaque.
    bool hasAlpha = false;
    // Rows from the top, 4 bytes a pixel: blue, green, red, alpha (255 where the picture has none).
    std::vector<std::uint8_t> pixels;
};

// The premultiply rule of a 32-bit pixel's colour value: value x alpha / 255 in double precision,
// truncated toward zero (so 51 at alpha 155 gives 30, not 31).
[[nodiscard]] std::uint8_t PremultiplyChannel(std::uint8_t value, std::uint8_t alpha);

// None when the image is no BMP of a supported form or its bytes are too few.
[[nodiscard]] std::optional<SkinBitmap> BmpToBitmap(std::span<const std::uint8_t> image);

} // namespace kestrum::core
