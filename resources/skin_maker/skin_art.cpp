/*
 * Renders the drop target's picture as an uncompressed BMP. PictureAt gives the straight colour of
 * one point by layering shadow, disc, rim light, padlock and keyhole with Over. Each layer's
 * opacity comes from a signed distance passed through Coverage. DrawTargetPicture averages four
 * such points per pixel and hands each pixel to MakeBmp, which lays out the headers and rows.
 */
#include "resources/skin_maker/skin_art.h"

#include <algorithm>
#include <cmath>

namespace kestrum::skin_maker {

namespace {

// Little-endian, as BMP stores its numbers.
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// How much of a pixel lies inside a shape whose signed distance (negative inside) is d.
double Coverage(double d) {
    // At d = 0, on the edge, this gives 0.5; at d ≤ −0.5, well inside, the pixel is fully covered,
    // and at d ≥ 0.5, well outside, not at all.
    return std::clamp(0.5 - d, 0.0, 1.0);
}

double RoundedBox(double x, double y, double cx, double cy, double halfW, double halfH, double radius) {
    const double qx = std::abs(x - cx) - halfW + radius;
    const double qy = std::abs(y - cy) - halfH + radius;
    // Distance to a box with rounded corners, negative inside: the hypot term measures distance
    // outside and the min term depth inside.
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

struct Colour {
    double r, g, b, a;
};

Colour Over(const Colour& top, const Colour& under) {
    const double a = top.a + under.a * (1 - top.a);
    if (a <= 0) {
        return {0, 0, 0, 0};
    }
    // Inputs and result are straight colours, and each input is weighted by its share of the
    // combined alpha.
    auto mix = [&](double t, double u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

Colour PictureAt(double x, double y, int width, int height, double phase) {
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    // Leaves a margin of 2 units, so the radius is 30 for a 64 x 64 picture.
    const double radius = std::min(width, height) / 2.0 - 2.0;
    const double dx = x - cx;
    const double dy = y - cy;
    const double distance = std::hypot(dx, dy);

    Colour out{0, 0, 0, 0};
    // Soft shadow under the disc.
    const double shadow = std::clamp((radius + 2.0 - std::hypot(dx - 1.5, dy - 2.0)) / 4.0, 0.0, 1.0);
    out = Over({0.05, 0.08, 0.12, 0.35 * shadow}, out);
    // The disc: deep teal at the rim, lighter towards the upper left.
    const double light = std::clamp(1.0 - std::hypot(dx + radius * 0.35, dy + radius * 0.4) / (radius * 1.6), 0.0, 1.0);
    const double disc = Coverage(distance - radius);
    out = Over({0.05 + 0.35 * light, 0.35 + 0.45 * light, 0.45 + 0.4 * light, 0.92 * disc}, out);
    // Rim light that turns with the phase.
    const double angle = std::atan2(dy, dx) - phase * 2.0 * M_PI;
    const double arc = std::pow(std::max(0.0, std::cos(angle)), 6.0);
    const double rim = Coverage(std::abs(distance - (radius - 3.0)) - 1.6);
    out = Over({0.85, 1.0, 0.95, 0.85 * rim * (0.25 + 0.75 * arc)}, out);
    // The padlock: shackle ring and body.
    const double bodyTop = cy - radius * 0.05;
    const double shackle = Coverage(std::abs(std::hypot(x - cx, y - bodyTop) - radius * 0.3) - radius * 0.07);
    // Only the part of the ring above the body's top edge is shown, so it reads as a shackle.
    const double shackleShown = y <= bodyTop + 1.0 ? shackle : 0.0;
    out = Over({0.93, 0.95, 0.97, 0.95 * shackleShown}, out);
    const double body = Coverage(RoundedBox(x, y, cx, bodyTop + radius * 0.3, radius * 0.45, radius * 0.32, 4.0));
    out = Over({0.98, 0.85, 0.35, 0.97 * body}, out);
    // Keyhole.
    const double hole =
        std::max(Coverage(std::hypot(x - cx, y - (bodyTop + radius * 0.24)) - radius * 0.09),
                 Coverage(RoundedBox(x, y, cx, bodyTop + radius * 0.4, radius * 0.04, radius * 0.12, 1.0)));
    // Multiplied by body so the keyhole never shows outside the body.
    out = Over({0.25, 0.18, 0.05, 0.9 * hole * body}, out);
    return out;
}

std::uint8_t Channel(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

} // namespace

std::vector<std::uint8_t> MakeBmp(int width, int height, int bitCount, bool topDown,
                                  const std::function<Bgra(int x, int y)>& pixel) {
    // Rows are padded to whole 32-bit words. Width 10 at 24 bits is 240 bits, so (240 + 31) / 32 ×
    // 4 = 32 bytes, two of them padding.
    const std::size_t stride = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
    // A 14-byte file header plus the 40-byte info header, whose size is written at offset 14.
    const std::size_t bitsOffset = 54;
    std::vector<std::uint8_t> out(bitsOffset + stride * height, 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<std::uint32_t>(out.size()));
    Put32(out, 10, bitsOffset);
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<std::uint32_t>(width));
    // A negative height marks rows stored from the top.
    Put32(out, 22, static_cast<std::uint32_t>(topDown ? -height : height));
    Put16(out, 26, 1);
    Put16(out, 28, static_cast<std::uint32_t>(bitCount));
    Put32(out, 34, static_cast<std::uint32_t>(stride * height));
    for (int y = 0; y < height; ++y) {
        // pixel always gets y counted from the top; a bottom-up file puts row 0 last.
        const int storedRow = topDown ? y : height - 1 - y;
        std::uint8_t* row = out.data() + bitsOffset + stride * storedRow;
        for (int x = 0; x < width; ++x) {
            const Bgra p = pixel(x, y);
            std::uint8_t* at = row + static_cast<std::size_t>(x) * (bitCount / 8);
            at[0] = p.blue;
            at[1] = p.green;
            at[2] = p.red;
            if (bitCount == 32) {
                at[3] = p.alpha;
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> DrawTargetPicture(int width, int height, double phase) {
    return MakeBmp(width, height, 32, false, [&](int x, int y) {
        // Four samples a pixel smooth the edges.
        double r = 0, g = 0, b = 0, a = 0;
        for (const double sx : {0.25, 0.75}) {
            for (const double sy : {0.25, 0.75}) {
                const Colour c = PictureAt(x + sx, y + sy, width, height, phase);
                // Colours are summed premultiplied and then divided by the total alpha, so clear
                // samples add no colour. Two opaque red samples and two clear ones give pure red
                // at alpha 0.5, stored as 128.
                r += c.r * c.a;
                g += c.g * c.a;
                b += c.b * c.a;
                a += c.a;
            }
        }
        if (a <= 0) {
            return Bgra{};
        }
        return Bgra{Channel(b / a), Channel(g / a), Channel(r / a), Channel(a / 4.0)};
    });
}

} // namespace kestrum::skin_maker
