/*
 * These tests build skin files and BMP pictures in memory with the skin_maker encoder and MakeBmp,
 * then feed them to LoadSkinBytes, LoadSkinFile, DecryptSkinHeader and BmpToBitmap. The table test
 * encodes the three-frame layout after an optional change, then optionally damages the encoded
 * bytes. It loads them into a skin that already holds the built-in skin, and on refusal it checks
 * that every field was emptied. Further tests cover what a good load keeps, FreeSkin, loading from
 * disk, and how BmpToBitmap converts pixels, checks headers and reads colour tables. The last test
 * checks the built-in skin.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "core/skin/skin_header.h"
#include "core/skin/target_skin.h"
#include "resources/skin_maker/skin_art.h"
#include "resources/skin_maker/skin_encoder.h"

namespace kestrum::core {
namespace {

using skin_maker::Bgra;
using skin_maker::MakeBmp;
using skin_maker::SkinFileLayout;

// Every pixel gets the same colour and the rows are stored bottom-up. The default colour is fully
// opaque.
std::vector<std::uint8_t> SolidBmp(int width, int height, int bits, Bgra colour = {10, 20, 30, 255}) {
    return MakeBmp(width, height, bits, false, [&](int, int) { return colour; });
}

// A sound skin of three 4 x 3 frames shown 100, 0 and 250 ms.
SkinFileLayout ThreeFrames() {
    // frameCount is set to 3 up front and the loop then pushes three frames, so count and frames
    // agree unless a case changes one of them.
    SkinFileLayout layout{.key = SkinKeyText(), .frameCount = 3, .width = 4, .height = 3, .frames = {}};
    for (const std::uint16_t ms : {100, 0, 250}) {
        layout.frames.push_back({ms, SolidBmp(4, 3, 32)});
    }
    return layout;
}

// change edits the layout before encoding and damage edits the encoded bytes. Either one may be
// empty and is then skipped.
struct SkinCase {
    const char* name;
    std::function<void(SkinFileLayout&)> change;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    bool loads;
};

class SkinFileCase : public ::testing::TestWithParam<SkinCase> {};

TEST_P(SkinFileCase, LoadsOnlySoundSkins) {
    SkinFileLayout layout = ThreeFrames();
    if (GetParam().change) {
        GetParam().change(layout);
    }
    std::vector<std::uint8_t> bytes = skin_maker::EncodeSkinFile(layout);
    if (GetParam().damage) {
        GetParam().damage(bytes);
    }
    TargetSkin skin;
    ASSERT_EQ(LoadBuiltInSkin(skin), kSkinLoaded); // a failed load must empty what was there
    const int result = LoadSkinBytes(skin, bytes);
    EXPECT_EQ(result, GetParam().loads ? kSkinLoaded : kSkinNotLoaded);
    if (!GetParam().loads) {
        // A refused load must leave the skin as empty as a fresh one, not holding the built-in
        // skin it had before.
        EXPECT_EQ(skin.formatMarker, 0);
        EXPECT_EQ(skin.frameCount, 0);
        EXPECT_EQ(skin.width, 0);
        EXPECT_TRUE(skin.frames.empty());
    }
}

// A key of 32 'Q' characters, which the loader must refuse.
const std::string kWrongKey(32, 'Q');

// The header length must be a whole number of 16-byte blocks, not zero and not past the end of the
// file. Key and markers must match, with format marker 11 or file marker 71 refused. There must be
// at least one frame and as many as counted, and width and height must be non-zero with width up
// to kMaxSkinSide. Each picture must be a full BMP, and one 4 x 3 32-bit picture is 54 + 48 = 102
// bytes, so cutting it to 60 is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, SkinFileCase,
    ::testing::Values(
        SkinCase{"Sound", {}, {}, true},
        SkinCase{"HeaderOfTwoBlocks", [](SkinFileLayout& s) { s.headerLength = 32; }, {}, true},
        SkinCase{"HeaderLength20", [](SkinFileLayout& s) { s.headerLength = 20; }, {}, false},
        SkinCase{"HeaderLength0", [](SkinFileLayout& s) { s.headerLength = 0; }, {}, false},
        SkinCase{"HeaderLongerThanFile",
                 {},
                 [](auto& b) {
                     b[0] = 0xF0;
                     b[1] = 0xFF;
                 },
                 false},
        SkinCase{"HeaderLengthHuge", {}, [](auto& b) { b[3] = 0xFF; }, false},
        SkinCase{"WrongKey", [](SkinFileLayout& s) { s.key = kWrongKey; }, {}, false},
        SkinCase{"WrongFormatMarker", [](SkinFileLayout& s) { s.formatMarker = 11; }, {}, false},
        SkinCase{"WrongFileMarker", [](SkinFileLayout& s) { s.fileMarker = 71; }, {}, false},
        SkinCase{"NoFrames",
                 [](SkinFileLayout& s) {
                     s.frameCount = 0;
                     s.frames.clear();
                 },
                 {},
                 false},
        SkinCase{"ZeroWidth", [](SkinFileLayout& s) { s.width = 0; }, {}, false},
        SkinCase{"ZeroHeight", [](SkinFileLayout& s) { s.height = 0; }, {}, false},
        SkinCase{"WidestTheLoaderTakes", [](SkinFileLayout& s) { s.width = kMaxSkinSide; }, {}, true},
        SkinCase{"WiderThanTheLoaderTakes", [](SkinFileLayout& s) { s.width = kMaxSkinSide + 1; }, {}, false},
        SkinCase{"TallerThanTheLoaderTakes", [](SkinFileLayout& s) { s.height = 65535; }, {}, false},
        SkinCase{"FewerFramesThanCounted", [](SkinFileLayout& s) { s.frameCount = 4; }, {}, false},
        SkinCase{"CountBeyondAnyFile", [](SkinFileLayout& s) { s.frameCount = 65535; }, {}, false},
        SkinCase{"TruncatedLastFrame", {}, [](auto& b) { b.pop_back(); }, false},
        SkinCase{"CutInsideFrameLength", {}, [](auto& b) { b.resize(4 + 16 + 2 + 102 + 2); }, false},
        SkinCase{"FrameIsNoBmp", [](SkinFileLayout& s) { s.frames[1].picture[0] = 'X'; }, {}, false},
        SkinCase{"FrameWithTooFewPixels", [](SkinFileLayout& s) { s.frames[2].picture.resize(60); }, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A good load keeps both markers, the size, and each frame's own display time, including a time of
// 0. FreeSkin then empties the frames and the count.
TEST(SkinFile, KeepsMarkersSizesAndEveryFramesOwnTime) {
    TargetSkin skin;
    ASSERT_EQ(LoadSkinBytes(skin, skin_maker::EncodeSkinFile(ThreeFrames())), kSkinLoaded);
    EXPECT_EQ(skin.formatMarker, 10);
    EXPECT_EQ(skin.secondMarker, 70);
    EXPECT_EQ(skin.width, 4);
    EXPECT_EQ(skin.height, 3);
    ASSERT_EQ(skin.frameCount, 3);
    ASSERT_EQ(skin.frames.size(), 3u);
    EXPECT_EQ(skin.frames[0].displayTimeMs, 100);
    EXPECT_EQ(skin.frames[1].displayTimeMs, 0);
    EXPECT_EQ(skin.frames[2].displayTimeMs, 250);
    EXPECT_EQ(skin.frames[2].bitmap.width, 4);
    FreeSkin(skin);
    EXPECT_EQ(skin.frameCount, 0);
    EXPECT_TRUE(skin.frames.empty());
}

TEST(SkinFile, ReadsFromDiskAndFailsOnAMissingFile) {
    // Writes the encoded skin to a temporary folder, loads it, then loads a missing file.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kestrum-skin-test";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "three.tgt";
    const std::vector<std::uint8_t> bytes = skin_maker::EncodeSkinFile(ThreeFrames());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    TargetSkin skin;
    EXPECT_EQ(LoadSkinFile(skin, path.u16string()), kSkinLoaded);
    EXPECT_EQ(skin.frameCount, 3);
    // The failed load also empties the three frames loaded just before it.
    EXPECT_EQ(LoadSkinFile(skin, (folder / "missing.tgt").u16string()), kSkinNotLoaded);
    EXPECT_EQ(skin.frameCount, 0);
    std::filesystem::remove_all(folder);
}

// Only lengths that are whole 16-byte blocks are decrypted. Zero is accepted here, although the
// table test shows the loader refuses a header length of 0.
TEST(SkinHeader, RefusesLengthsThatAreNotWholeBlocks) {
    std::uint8_t in[32] = {};
    std::uint8_t out[32] = {};
    EXPECT_EQ(DecryptSkinHeader(in, 20, out), kSkinHeaderLengthNotBlocks);
    EXPECT_EQ(DecryptSkinHeader(in, 0, out), kSkinHeaderDecrypted);
    EXPECT_EQ(DecryptSkinHeader(in, 32, out), kSkinHeaderDecrypted);
}

struct PremultiplyCase {
    std::uint8_t value;
    std::uint8_t alpha;
    std::uint8_t expected;
};

// Each colour byte is scaled by alpha and truncated instead of rounded: 254 at alpha 1 gives 0
// (about 0.996), and 100 at alpha 3 gives 1 (about 1.18). Alpha 0 clears the colour and alpha 255
// leaves it as it was.
TEST(BmpToBitmap, PremultipliesThirtyTwoBitPixelsWithTheTruncatingRule) {
    const PremultiplyCase cases[] = {
        {200, 0, 0}, {200, 255, 200}, {255, 128, 128}, {254, 1, 0}, {51, 155, 30}, {100, 3, 1},
    };
    for (const PremultiplyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << int(c.value) << " alpha " << int(c.alpha));
        const auto bitmap = BmpToBitmap(SolidBmp(1, 1, 32, Bgra{c.value, c.value, c.value, c.alpha}));
        ASSERT_TRUE(bitmap);
        EXPECT_TRUE(bitmap->hasAlpha);
        EXPECT_EQ(bitmap->pixels, (std::vector<std::uint8_t>{c.expected, c.expected, c.expected, c.alpha}));
    }
}

TEST(BmpToBitmap, KeepsTwentyFourBitPixelsOpaqueAndUnchanged) {
    // The alpha of 0 passed here is ignored for 24 bits. Each output pixel still takes four bytes,
    // with alpha 255 and hasAlpha false.
    const auto bitmap = BmpToBitmap(SolidBmp(3, 2, 24, Bgra{7, 8, 9, 0}));
    ASSERT_TRUE(bitmap);
    EXPECT_FALSE(bitmap->hasAlpha);
    ASSERT_EQ(bitmap->pixels.size(), 3u * 2 * 4);
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap->pixels.begin(), bitmap->pixels.begin() + 4),
              (std::vector<std::uint8_t>{7, 8, 9, 255}));
}

// The plain 32-bit picture rewritten in the bitfields form that image editors write: its channel masks
// after a 40-byte header, or inside a longer one.
std::vector<std::uint8_t> BitFieldsBmp(const std::vector<std::uint8_t>& plain, std::uint32_t compression,
                                       std::uint32_t infoSize, const std::vector<std::uint32_t>& masks) {
    // Writes a 32-bit value low byte first at a given offset.
    const auto put32 = [](std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    // The masks sit right after the 40-byte info header, four bytes each.
    const std::size_t maskEnd = 40 + masks.size() * 4;
    // The pixels start after the 14-byte file header and whichever is longer, the info header or
    // the masks. Three masks with infoSize 40 end at 52, giving offset 66. A 124-byte header holds
    // its four masks inside it, giving 138.
    const std::size_t bitsOffset = 14 + std::max<std::size_t>(infoSize, maskEnd);
    std::vector<std::uint8_t> out(bitsOffset, 0);
    // The first 54 bytes of the plain picture are its file header and 40-byte info header. The
    // zero-filled gap up to bitsOffset then takes the masks, and the pixel rows follow unchanged.
    std::copy(plain.begin(), plain.begin() + 54, out.begin());
    out.insert(out.end(), plain.begin() + 54, plain.end());
    put32(out, 10, static_cast<std::uint32_t>(bitsOffset));
    put32(out, 14, infoSize);
    // The compression field sits 16 bytes into the info header, at byte 30 of the file.
    put32(out, 14 + 16, compression);
    for (std::size_t i = 0; i < masks.size(); ++i) {
        put32(out, 14 + 40 + i * 4, masks[i]);
    }
    return out;
}

TEST(BmpToBitmap, ReadsTheBitFieldsFormWithBgraMasks) {
    constexpr std::uint32_t R = 0x00FF0000, G = 0x0000FF00, B = 0x000000FF, A = 0xFF000000;
    const std::vector<std::uint8_t> plain = SolidBmp(2, 2, 32, Bgra{100, 150, 200, 128});
    // The colour 100, 150, 200 at alpha 128 premultiplies to 50, 75, 100, since for example 200 ×
    // 128 / 255 is about 100.4.
    const std::vector<std::uint8_t> premultiplied{50, 75, 100, 128};
    const std::vector<std::uint8_t> opaque{100, 150, 200, 255};
    struct Case {
        const char* name;
        std::uint32_t compression;
        std::uint32_t infoSize;
        std::vector<std::uint32_t> masks;
        std::optional<std::vector<std::uint8_t>> firstPixel; // none: refused
    };
    // Compression 3 is BI_BITFIELDS and 6 is BI_ALPHABITFIELDS. Only masks in BGRA byte order are
    // read. An alpha mask of 0 gives an opaque picture with hasAlpha false, and masks in another
    // order are refused.
    const Case cases[] = {
        {"BitFieldsAfterTheHeader", 3, 40, {R, G, B}, premultiplied},
        {"AlphaBitFieldsAfterTheHeader", 6, 40, {R, G, B, A}, premultiplied},
        {"V5Header", 3, 124, {R, G, B, A}, premultiplied},
        {"V4HeaderWithoutAlpha", 3, 108, {R, G, B, 0}, opaque},
        {"RedAndBlueSwapped", 3, 40, {B, G, R}, std::nullopt},
        {"AlphaInTheWrongByte", 6, 40, {R, G, B, 0x0000FF00}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bitmap = BmpToBitmap(BitFieldsBmp(plain, c.compression, c.infoSize, c.masks));
        ASSERT_EQ(bitmap.has_value(), c.firstPixel.has_value());
        if (bitmap) {
            EXPECT_EQ(bitmap->hasAlpha, *c.firstPixel != opaque);
            EXPECT_EQ(std::vector<std::uint8_t>(bitmap->pixels.begin(), bitmap->pixels.begin() + 4), *c.firstPixel);
        }
    }
    // The masks must be there, and only a 32-bit picture has this form here.
    std::vector<std::uint8_t> cut = BitFieldsBmp(plain, 3, 40, {R, G, B});
    // Cut to 62 bytes, only two of the three masks remain.
    cut.resize(14 + 40 + 8);
    EXPECT_FALSE(BmpToBitmap(cut));
    // A 24-bit picture with bitfield compression is refused.
    std::vector<std::uint8_t> twentyFour = BitFieldsBmp(SolidBmp(2, 2, 24), 3, 40, {R, G, B});
    EXPECT_FALSE(BmpToBitmap(twentyFour));
}

TEST(BmpToBitmap, ReadsBottomUpAndTopDownRowsIntoTheSameOrder) {
    // Blue holds the column and green the row, so a pixel's place can be read back from its bytes.
    auto pixel = [](int x, int y) { return Bgra{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255}; };
    for (const int bits : {24, 32}) {
        const auto bottomUp = BmpToBitmap(MakeBmp(3, 5, bits, false, pixel));
        const auto topDown = BmpToBitmap(MakeBmp(3, 5, bits, true, pixel));
        ASSERT_TRUE(bottomUp && topDown);
        // The top-down picture, stored with a negative height, still reports a height of 5.
        EXPECT_EQ(topDown->height, 5);
        EXPECT_EQ(bottomUp->pixels, topDown->pixels);
        // Row 4 from the top, column 2.
        EXPECT_EQ(bottomUp->pixels[(4 * 3 + 2) * 4 + 1], 4);
        EXPECT_EQ(bottomUp->pixels[(4 * 3 + 2) * 4 + 0], 2);
    }
}

// Each damage breaks one field of a good 4 x 4 picture, using the standard BMP offsets: bits
// offset at 10, info size 14, width 18, height 22, planes 26, bit count 28, compression 30.
TEST(BmpToBitmap, RefusesHeadersThatDoNotFitTheBytes) {
    struct Damage {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> apply;
    };
    // Writes a 32-bit value low byte first into a picture being damaged.
    auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    const Damage damages[] = {
        {"too short for the headers", [](auto& b) { b.resize(50); }},
        {"no BM", [](auto& b) { b[1] = 'N'; }},
        {"pixels cut", [](auto& b) { b.pop_back(); }},
        {"bits offset beyond the file", [&](auto& b) { put32(b, 10, 0x7FFFFFFF); }},
        {"bits offset inside the header", [&](auto& b) { put32(b, 10, 20); }},
        {"info header beyond the file", [&](auto& b) { put32(b, 14, 0xFFFFFFF0); }},
        {"info header too small", [&](auto& b) { put32(b, 14, 12); }},
        {"zero width", [&](auto& b) { put32(b, 18, 0); }},
        {"negative width", [&](auto& b) { put32(b, 18, 0xFFFFFFFE); }},
        {"zero height", [&](auto& b) { put32(b, 22, 0); }},
        {"most negative height", [&](auto& b) { put32(b, 22, 0x80000000); }},
        {"huge width", [&](auto& b) { put32(b, 18, 0x10000); }},
        {"two planes", [](auto& b) { b[26] = 2; }},
        {"2 bits", [](auto& b) { b[28] = 2; }},
        {"64 bits", [](auto& b) { b[28] = 64; }},
        {"compressed", [&](auto& b) { put32(b, 30, 1); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::vector<std::uint8_t> image = SolidBmp(4, 4, 32);
        damage.apply(image);
        EXPECT_FALSE(BmpToBitmap(image));
    }
}

// A BMP of 1, 4, 8 or 16 bits: the colour table as given, rows of packed values from the top.
std::vector<std::uint8_t> PackedBmp(int width, int bits, const std::vector<Bgra>& table,
                                    const std::vector<std::vector<std::uint16_t>>& rows,
                                    std::uint32_t coloursUsed = 0) {
    const int height = static_cast<int>(rows.size());
    // Rows are padded to whole four-byte words: three 4-bit pixels use 12 bits and take 4 bytes,
    // and three 16-bit pixels use 48 bits and take 8.
    const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    // The colour table follows the 54 header bytes directly, four bytes per entry.
    const std::size_t bitsOffset = 54 + table.size() * 4;
    std::vector<std::uint8_t> out(bitsOffset + stride * height, 0);
    auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, static_cast<std::uint32_t>(out.size()), 4);
    put(10, static_cast<std::uint32_t>(bitsOffset), 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, static_cast<std::uint32_t>(bits), 2);
    // The colours-used field at byte 46 tells the reader how many table entries to expect.
    put(46, coloursUsed, 4);
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Each entry is written as blue, green, red and a zero byte, so a table colour's alpha
        // never reaches the file.
        put(54 + i * 4, table[i].blue | table[i].green << 8 | table[i].red << 16, 4);
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out.data() + bitsOffset + stride * (height - 1 - y); // bottom-up
        for (int x = 0; x < width; ++x) {
            const std::uint16_t value = rows[y][x];
            // Sixteen-bit values are stored low byte first.
            if (bits == 16) {
                row[x * 2] = static_cast<std::uint8_t>(value);
                row[x * 2 + 1] = static_cast<std::uint8_t>(value >> 8);
            } else {
                const int bit = x * bits;
                // Packs indexes from the high bits down. With 4 bits, x = 1 starts at bit 4 and
                // shifts by 8 - 4 - 4 = 0, landing in the low half of the byte.
                row[bit / 8] |= static_cast<std::uint8_t>(value << (8 - bits - bit % 8));
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> Pixel(const SkinBitmap& bitmap, int x, int y) {
    // Output pixels run row by row from the top, four bytes each.
    const auto at = bitmap.pixels.begin() + (y * bitmap.width + x) * 4;
    return {at, at + 4};
}

TEST(BmpToBitmap, ReadsColourTablesAndSixteenBitPicturesAsOpaque) {
    const std::vector<Bgra> table = {{0, 0, 0, 0}, {255, 0, 0, 0}, {10, 20, 30, 0}};
    // A 1-bit picture can only name two entries, so it uses index 1 where the others use index 2.
    // Table alpha is 0, yet every pixel reads opaque.
    for (const int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        const std::uint16_t last = bits == 1 ? 1 : 2;
        const std::vector<Bgra> used(table.begin(), table.begin() + (bits == 1 ? 2 : 3));
        const auto bitmap =
            BmpToBitmap(PackedBmp(3, bits, used, {{1, 0, last}, {0, 1, 1}}, static_cast<std::uint32_t>(used.size())));
        ASSERT_TRUE(bitmap);
        EXPECT_FALSE(bitmap->hasAlpha);
        EXPECT_EQ(Pixel(*bitmap, 0, 0), (std::vector<std::uint8_t>{255, 0, 0, 255}));
        EXPECT_EQ(Pixel(*bitmap, 1, 0), (std::vector<std::uint8_t>{0, 0, 0, 255}));
        EXPECT_EQ(Pixel(*bitmap, 2, 0), bits == 1 ? (std::vector<std::uint8_t>{255, 0, 0, 255})
                                                  : (std::vector<std::uint8_t>{10, 20, 30, 255}));
        EXPECT_EQ(Pixel(*bitmap, 0, 1), (std::vector<std::uint8_t>{0, 0, 0, 255}));
    }
    // An index beyond a short table shows black.
    const auto beyond = BmpToBitmap(PackedBmp(1, 8, table, {{7}}, 3));
    ASSERT_TRUE(beyond);
    EXPECT_EQ(Pixel(*beyond, 0, 0), (std::vector<std::uint8_t>{0, 0, 0, 255}));

    // 0x7FFF fills all three five-bit channels and reads as white. 0x001F fills only the low five
    // bits, which read as blue 255.
    const auto sixteen = BmpToBitmap(PackedBmp(2, 16, {}, {{0x7FFF, 0x001F}}));
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(Pixel(*sixteen, 0, 0), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(*sixteen, 1, 0), (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

TEST(BmpToBitmap, RefusesColourTablesThatDoNotFit) {
    const std::vector<Bgra> table = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    EXPECT_TRUE(BmpToBitmap(PackedBmp(2, 8, table, {{0, 1}}, 2)));
    // More colours than the bits can name, or than lie before the pixels.
    EXPECT_FALSE(BmpToBitmap(PackedBmp(2, 1, table, {{0, 1}}, 3)));
    // Three colours are declared, but only two entries lie before the pixels start.
    EXPECT_FALSE(BmpToBitmap(PackedBmp(2, 8, table, {{0, 1}}, 3)));
    EXPECT_FALSE(BmpToBitmap(PackedBmp(2, 8, table, {{0, 1}}, 0))); // 0 means all 256
}

TEST(BuiltInSkin, IsOneFrameOf97By96WithTransparentCorners) {
    // The size of the embedded image as it is stored.
    EXPECT_EQ(BuiltInSkinImage().size(), 37302u);
    TargetSkin skin;
    ASSERT_EQ(LoadBuiltInSkin(skin), kSkinLoaded);
    EXPECT_EQ(skin.formatMarker, 10);
    EXPECT_EQ(skin.frameCount, 1);
    EXPECT_EQ(skin.width, 97);
    EXPECT_EQ(skin.height, 96);
    ASSERT_EQ(skin.frames.size(), 1u);
    const SkinBitmap& picture = skin.frames[0].bitmap;
    EXPECT_TRUE(picture.hasAlpha);
    // Byte 3 is the alpha of the top-left pixel, and (48 × 97 + 48) × 4 + 3 is the alpha of row
    // 48, column 48.
    EXPECT_EQ(picture.pixels[3], 0);                        // top-left corner
    EXPECT_GT(picture.pixels[(48 * 97 + 48) * 4 + 3], 200); // the middle
}

} // namespace
} // namespace kestrum::core
