#include "ui/product_icon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <set>
#include <vector>

#include "resources/icon_maker/icon_art.h"
#include "resources/icon_maker/icon_sizes.h"
#include "resources/icon_maker/png_writer.h"

namespace kestrum::ui {
namespace {

using icon_maker::IconKind;

// Every icon comes out of its PNG file pixel for pixel, with see-through corners and a solid middle, and no
// two of the five are the same picture at any size the theme carries.
TEST(ProductIconTest, FiveDistinctPicturesSurviveTheirPngFiles) {
    for (const int size : icon_maker::kThemeSizes) {
        std::set<std::vector<std::uint8_t>> pictures;
        for (const IconKind kind : icon_maker::kIconKinds) {
            SCOPED_TRACE(std::string(icon_maker::IconName(kind)) + " at " + std::to_string(size));
            const std::vector<std::uint8_t> pixels = icon_maker::DrawIcon(kind, size);
            const std::vector<std::uint8_t> png = icon_maker::EncodePng(size, size, pixels);
            QImage image;
            ASSERT_TRUE(image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
            ASSERT_EQ(image.size(), QSize(size, size));
            const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
            for (int y = 0; y < size; ++y) {
                ASSERT_EQ(std::memcmp(rgba.constScanLine(y), pixels.data() + static_cast<std::size_t>(y) * size * 4,
                                      static_cast<std::size_t>(size) * 4),
                          0);
            }
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
            pictures.insert(pixels);
        }
        EXPECT_EQ(pictures.size(), std::size(icon_maker::kIconKinds));
    }
}

// The windows' icon is the program's picture at every size a window manager picks from.
TEST(ProductIconTest, TheWindowsIconHasEverySizeOfTheProgramsPicture) {
    const QIcon icon = ProductIcon();
    for (const int size : icon_maker::kWindowSizes) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        const std::vector<std::uint8_t> drawn = icon_maker::DrawIcon(IconKind::kProgram, size);
        const QImage shown = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_RGBA8888);
        ASSERT_EQ(shown.size(), QSize(size, size));
        // A pixmap keeps its colours premultiplied, so only the solid pixels come back exactly.
        int solid = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const std::uint8_t* want = drawn.data() + (static_cast<std::size_t>(y) * size + x) * 4;
                const std::uint8_t* got = shown.constScanLine(y) + static_cast<std::size_t>(x) * 4;
                if (want[3] == 255) {
                    ++solid;
                    EXPECT_EQ(std::memcmp(want, got, 4), 0) << x << "," << y;
                }
            }
        }
        EXPECT_GT(solid, size * size / 3);
    }
}

} // namespace
} // namespace kestrum::ui
