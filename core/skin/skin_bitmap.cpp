/*
 * Turns a BMP file held in memory into a SkinBitmap. The result has width × height pixels, top row
 * first, four bytes each in blue, green, red, alpha order, with colour premultiplied by alpha.
 * ReadLayout checks the headers, refuses any form it cannot decode, and works out where the masks,
 * palette and pixel rows sit. BmpToBitmap then walks the rows in output order. Pictures without an
 * alpha channel go through OpaquePixel and come out with alpha 255. 32-bit pictures with alpha
 * keep their alpha and have their colour premultiplied.
 */
#include "core/skin/skin_bitmap.h"

#include <array>
#include <cstdlib>

#include "core/format/byte_order.h"

namespace kestrum::core {

namespace {

using detail::LoadLe16;
using detail::LoadLe32;

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kUncompressed = 0;
// Uncompressed pixels whose channels are placed by masks: three after a 40-byte header (or inside a
// longer one), a fourth for alpha in the second form or in headers of 56 bytes and more.
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;
constexpr std::uint32_t kRedMask = 0x00FF0000;
constexpr std::uint32_t kGreenMask = 0x0000FF00;
constexpr std::uint32_t kBlueMask = 0x000000FF;
constexpr std::uint32_t kAlphaMask = 0xFF000000;
// A 40-byte header plus four 4-byte masks, so a header this long or longer already contains the
// alpha mask.
constexpr std::size_t kAlphaMaskHeaderBytes = 56;

struct BmpLayout {
    int width = 0;
    int height = 0; // magnitude
    bool topDown = false;
    int bitCount = 0;
    // A 32-bit picture whose fourth byte is no alpha (its mask says so) shows opaque.
    bool alphaChannel = false;
    std::size_t bitsOffset = 0;
    // Rows are padded to a multiple of 4 bytes.
    std::size_t stride = 0;
    // The colour table of a picture of 1, 4 or 8 bits: blue, green, red, unused.
    std::span<const std::uint8_t> palette;
};

[[nodiscard]] bool SupportedBitCount(std::uint16_t bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

[[nodiscard]] std::optional<BmpLayout> ReadLayout(std::span<const std::uint8_t> image) {
    // A file must be at least 54 bytes and start with "BM".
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
    const std::uint32_t coloursUsed = LoadLe32(info + 32);
    // Since the image is at least 54 bytes, the subtraction cannot wrap.
    if (infoSize < kInfoHeaderBytes || infoSize > image.size() - kFileHeaderBytes || planes != 1 ||
        !SupportedBitCount(bitCount)) {
        return std::nullopt;
    }
    // Masks that follow a 40-byte header take the place where a colour table would start.
    std::size_t maskBytes = 0;
    // An uncompressed 32-bit picture is taken to carry alpha; the mask forms below may turn this
    // off.
    bool alphaChannel = bitCount == 32;
    if (compression == kBitFields || compression == kAlphaBitFields) {
        const bool alphaMask = compression == kAlphaBitFields || infoSize >= kAlphaMaskHeaderBytes;
        const std::size_t masks = alphaMask ? 4 : 3;
        const std::size_t maskEnd = kInfoHeaderBytes + masks * 4;
        // For example, a 40-byte header with three masks gives maskEnd 52 and maskBytes 12, and
        // the alpha form gives 56 and 16. A 108-byte header holds its masks, so maskBytes is 0.
        maskBytes = maskEnd > infoSize ? maskEnd - infoSize : 0;
        // Only 32 bits with exactly these red, green and blue masks are accepted, so pixel bytes
        // can be read as blue, green, red, alpha.
        if (bitCount != 32 || image.size() - kFileHeaderBytes < maskEnd || LoadLe32(info + 40) != kRedMask ||
            LoadLe32(info + 44) != kGreenMask || LoadLe32(info + 48) != kBlueMask) {
            return std::nullopt;
        }
        const std::uint32_t alpha = alphaMask ? LoadLe32(info + 52) : kAlphaMask;
        // An alpha mask of 0 means the fourth byte is unused, and the picture shows opaque.
        if (alpha != kAlphaMask && alpha != 0) {
            return std::nullopt;
        }
        alphaChannel = alpha == kAlphaMask;
    } else if (compression != kUncompressed) {
        return std::nullopt;
    }
    // Width must be positive; a negative height marks rows stored top row first. Both sides are
    // limited by kMaxSkinSide.
    if (width <= 0 || width > kMaxSkinSide || height == 0 || height < -kMaxSkinSide || height > kMaxSkinSide) {
        return std::nullopt;
    }
    BmpLayout layout;
    layout.width = width;
    layout.height = std::abs(height);
    layout.topDown = height < 0;
    layout.bitCount = bitCount;
    layout.alphaChannel = alphaChannel;
    layout.bitsOffset = LoadLe32(image.data() + 10);
    // For example, width 3 at 24 bits gives (72 + 31) / 32 × 4 = 12 bytes, which is 9 bytes of
    // pixels padded. Width 10 at 1 bit gives 4.
    layout.stride = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
    const std::size_t tableStart = kFileHeaderBytes + infoSize + maskBytes;
    const std::size_t pictureBytes = layout.stride * static_cast<std::size_t>(layout.height);
    // Checking that bitsOffset is within the image first keeps the subtraction that follows from
    // wrapping.
    if (layout.bitsOffset < tableStart || layout.bitsOffset > image.size() ||
        image.size() - layout.bitsOffset < pictureBytes) {
        return std::nullopt;
    }
    if (bitCount <= 8) {
        const std::size_t maxColours = std::size_t{1} << bitCount;
        // A count of 0 means the full table. At 8 bits that is 256 entries, or 1024 bytes, which
        // must fit between the headers and the pixel data.
        const std::size_t colours = coloursUsed == 0 ? maxColours : coloursUsed;
        if (colours > maxColours || colours * 4 > layout.bitsOffset - tableStart) {
            return std::nullopt;
        }
        layout.palette = image.subspan(tableStart, colours * 4);
    }
    return layout;
}

// Colour of pixel x of a row of a picture without alpha, as blue, green, red.
[[nodiscard]] std::array<std::uint8_t, 3> OpaquePixel(const BmpLayout& layout, const std::uint8_t* row, int x) {
    switch (layout.bitCount) {
    case 32:
        return {row[x * 4], row[x * 4 + 1], row[x * 4 + 2]};
    case 24:
        return {row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
    case 16: {
        // 5 bits each of blue, green and red, spread over the byte's range.
        const std::uint16_t value = LoadLe16(row + x * 2);
        // For example, 31 becomes 255 and 16 becomes 131 (4080 / 31, rounded down).
        auto spread = [](unsigned five) { return static_cast<std::uint8_t>(five * 255 / 31); };
        // Bits 0 to 4 hold blue, 5 to 9 green and 10 to 14 red; the top bit is ignored.
        return {spread(value & 0x1F), spread((value >> 5) & 0x1F), spread((value >> 10) & 0x1F)};
    }
    default: {
        const std::size_t bit = static_cast<std::size_t>(x) * layout.bitCount;
        // The leftmost pixel sits in the high bits. At 4 bits, x = 2 gives bit 8 and shift 4 (byte
        // 1, high nibble), and x = 3 gives shift 0. At 1 bit, x = 0 gives shift 7.
        const unsigned shift = 8 - layout.bitCount - static_cast<unsigned>(bit % 8);
        const std::size_t index = (row[bit / 8] >> shift) & ((1u << layout.bitCount) - 1);
        // An index beyond the table shows black.
        if (index * 4 >= layout.palette.size()) {
            return {0, 0, 0};
        }
        return {layout.palette[index * 4], layout.palette[index * 4 + 1], layout.palette[index * 4 + 2]};
    }
    }
}

} // namespace

std::uint8_t PremultiplyChannel(std::uint8_t value, std::uint8_t alpha) {
    // The result is truncated, not rounded: value 200 at alpha 128 gives 100.39, which becomes
    // 100.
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
    bitmap.hasAlpha = layout->alphaChannel;
    // Output rows are packed with no padding, unlike the source rows.
    bitmap.pixels.resize(static_cast<std::size_t>(layout->width) * layout->height * 4);
    for (int row = 0; row < layout->height; ++row) {
        // For example, in a bottom-up picture of height 4, output row 0 reads stored row 3.
        const int sourceRow = layout->topDown ? row : layout->height - 1 - row;
        const std::uint8_t* in = image.data() + layout->bitsOffset + layout->stride * sourceRow;
        std::uint8_t* out = bitmap.pixels.data() + static_cast<std::size_t>(row) * layout->width * 4;
        for (int x = 0; x < layout->width; ++x, out += 4) {
            if (!bitmap.hasAlpha) {
                const std::array<std::uint8_t, 3> colour = OpaquePixel(*layout, in, x);
                out[0] = colour[0];
                out[1] = colour[1];
                out[2] = colour[2];
                out[3] = 255;
                continue;
            }
            const std::uint8_t* pixel = in + static_cast<std::size_t>(x) * 4;
            const std::uint8_t alpha = pixel[3];
            for (int channel = 0; channel < 3; ++channel) {
                // A fully transparent pixel comes out as all zeros.
                out[channel] = alpha == 0 ? 0 : PremultiplyChannel(pixel[channel], alpha);
            }
            out[3] = alpha;
        }
    }
    return bitmap;
}

} // namespace kestrum::core
