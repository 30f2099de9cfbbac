#include "core/skin/skin_bitmap.h"

#include <cstdlib>

#include "core/format/byte_order.h"

namespace kestrum::core {

namespace {

using detail::LoadLe16;
using detail::LoadLe32;

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kUncompressed = 0;

struct BmpLayout {
    int width = 0;
    int height = 0; // magnitude
    bool topDown = false;
    int bitCount = 0;
    std::size_t bitsOffset = 0;
    std::size_t stride = 0;
};

std::optional<BmpLayout> ReadLayout(std::span<const std::uint8_t> image) {
    if (image.size() < kFileHeaderBytes + kInfoHeaderBytes || image[0] != 'B' || image[1] != 'M') {
        return std::nullopt;
    }
    const std::uint8_t* info = image.data() + kFileHeaderBytes;
    const std::uint32_t infoSize = LoadLe32(info);
    const auto width = static_cast<std::int32_t>(LoadLe32(info + 4));
    const auto height = static_cast<std::int32_t>(LoadLe32(info + 8));
    const std::uint16_t planes = LoadLe16(info + 12);
    const std::uint16_t bitCount = LoadLe16(info + 14);
    const std::uint32_t compression = LoadLe32(info + 16);
    if (infoSize < kInfoHeaderBytes || infoSize > image.size() - kFileHeaderBytes || planes != 1 ||
        compression != kUncompressed || (bitCount != 24 && bitCount != 32)) {
        return std::nullopt;
    }
    if (width <= 0 || width > kMaxSkinSide || height == 0 || height < -kMaxSkinSide || height > kMaxSkinSide) {
        return std::nullopt;
    }
    BmpLayout layout;
    layout.width = width;
    layout.height = std::abs(height);
    layout.topDown = height < 0;
    layout.bitCount = bitCount;
    layout.bitsOffset = LoadLe32(image.data() + 10);
    layout.stride = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
    const std::size_t pictureBytes = layout.stride * static_cast<std::size_t>(layout.height);
    if (layout.bitsOffset < kFileHeaderBytes + infoSize || layout.bitsOffset > image.size() ||
        image.size() - layout.bitsOffset < pictureBytes) {
        return std::nullopt;
    }
    return layout;
}

} // namespace

std::uint8_t PremultiplyChannel(std::uint8_t value, std::uint8_t alpha) {
    return static_cast<std::uint8_t>(static_cast<double>(value) * (static_cast<double>(alpha) / 255.0));
}

std::optional<SkinBitmap> BmpToBitmap(std::span<const std::uint8_t> image) {
    const std::optional<BmpLayout> layout = ReadLayout(image);
    if (!layout) {
        return std::nullopt;
    }
    SkinBitmap bitmap;
    bitmap.width = layout->width;
    bitmap.height = layout->height;
    bitmap.hasAlpha = layout->bitCount == 32;
    bitmap.pixels.resize(static_cast<std::size_t>(layout->width) * layout->height * 4);
    const std::size_t sourcePixel = static_cast<std::size_t>(layout->bitCount / 8);
    for (int row = 0; row < layout->height; ++row) {
        const int sourceRow = layout->topDown ? row : layout->height - 1 - row;
        const std::uint8_t* in = image.data() + layout->bitsOffset + layout->stride * sourceRow;
        std::uint8_t* out = bitmap.pixels.data() + static_cast<std::size_t>(row) * layout->width * 4;
        for (int x = 0; x < layout->width; ++x, in += sourcePixel, out += 4) {
            if (!bitmap.hasAlpha) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
                continue;
            }
            const std::uint8_t alpha = in[3];
            for (int channel = 0; channel < 3; ++channel) {
                out[channel] = alpha == 0 ? 0 : PremultiplyChannel(in[channel], alpha);
            }
            out[3] = alpha;
        }
    }
    return bitmap;
}

} // namespace kestrum::core
