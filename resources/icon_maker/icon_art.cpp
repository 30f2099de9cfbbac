/*
 * Draws each product icon as RGBA pixels at any size. A picture is built from shapes, which test
 * whether a point of the 64 x 64 grid is inside, and paints, which give a colour for a point.
 * Canvas::Fill samples a shape over each pixel and blends the paint over what is already there, so
 * later fills lie on top of earlier ones. kDesigns ties each kind to its draw function and icon
 * name, and DrawIcon runs that function on a fresh canvas and returns straight-alpha bytes.
 */
#include "resources/icon_maker/icon_art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

namespace kestrum::icon_maker {

namespace {

// Every picture is laid out on a 64 x 64 grid and sampled at the size asked for.
constexpr double kGrid = 64.0;
constexpr int kSamplesPerSide = 4;

struct Rgba {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
};

Rgba Hex(std::uint32_t rgb, double alpha = 1) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}

Rgba Mix(Rgba a, Rgba b, double t) {
    // A t outside 0..1 is clamped, so a gradient keeps its end colours beyond its range.
    t = std::clamp(t, 0.0, 1.0);
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t,
            a.alpha + (b.alpha - a.alpha) * t};
}

using Shape = std::function<bool(double x, double y)>;
using Paint = std::function<Rgba(double x, double y)>;

Shape RoundRect(double left, double top, double right, double bottom, double radius) {
    return [=](double x, double y) {
        if (x < left || x > right || y < top || y > bottom) {
            return false;
        }
        // dx is how far x reaches into a corner's square of side radius, and 0 between the
        // corners. With left = 0, radius = 2 and x = 0.5 it is 1.5; with dy also 1.5 the sum 4.5
        // exceeds 4, so that corner point is cut off.
        const double dx = std::max({left + radius - x, 0.0, x - (right - radius)});
        const double dy = std::max({top + radius - y, 0.0, y - (bottom - radius)});
        return dx * dx + dy * dy <= radius * radius;
    };
}

Shape Circle(double cx, double cy, double radius) {
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; };
}

Shape Ring(double cx, double cy, double outer, double inner) {
    return [=](double x, double y) {
        const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d <= outer * outer && d >= inner * inner;
    };
}

// Even-odd rule over the corners in order.
Shape Polygon(std::vector<std::pair<double, double>> corners) {
    return [corners = std::move(corners)](double x, double y) {
        bool inside = false;
        // j trails i and starts at the last corner, so the closing edge from the last corner back
        // to the first is tested too.
        for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const auto [xi, yi] = corners[i];
            const auto [xj, yj] = corners[j];
            // Counts the edges that a ray from the point towards larger x crosses. The first test
            // is false for a horizontal edge, so its division by zero is never reached.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
                inside = !inside;
            }
        }
        return inside;
    };
}

Shape Union(std::initializer_list<Shape> parts) {
    return [shapes = std::vector<Shape>(parts)](double x, double y) {
        return std::any_of(shapes.begin(), shapes.end(), [&](const Shape& s) { return s(x, y); });
    };
}

// The shape grown (factor above 1) or shrunk about a point.
Shape Scaled(Shape shape, double cx, double cy, double factor) {
    // Maps the point back into the original shape. With factor 2 about (32, 32), the point (42,
    // 32) asks about (37, 32), so the shape reaches twice as far.
    return [=](double x, double y) { return shape(cx + (x - cx) / factor, cy + (y - cy) / factor); };
}

Paint Solid(Rgba color) {
    return [=](double, double) { return color; };
}

Paint Vertical(Rgba top, Rgba bottom, double from, double to) {
    return [=](double, double y) { return Mix(top, bottom, (y - from) / (to - from)); };
}

class Canvas {
public:
    explicit Canvas(int size) : size_(size), pixels_(static_cast<std::size_t>(size) * size, Rgba{0, 0, 0, 0}) {}

    // Paints the shape over what is there, each pixel by the share of its samples the shape covers.
    void Fill(const Shape& shape, const Paint& paint) {
        // Grid units per pixel: 4 at size 16, 0.25 at size 256.
        const double unit = kGrid / size_;
        for (int py = 0; py < size_; ++py) {
            for (int px = 0; px < size_; ++px) {
                int covered = 0;
                for (int sy = 0; sy < kSamplesPerSide; ++sy) {
                    for (int sx = 0; sx < kSamplesPerSide; ++sx) {
                        // The 4 x 4 = 16 samples sit at the centres of a sub-grid within the
                        // pixel, so coverage comes in steps of 1/16.
                        covered += shape((px + (sx + 0.5) / kSamplesPerSide) * unit,
                                         (py + (sy + 0.5) / kSamplesPerSide) * unit)
                                       ? 1
                                       : 0;
                    }
                }
                if (covered == 0) {
                    continue;
                }
                // The paint is taken once, at the pixel centre, and scaled by coverage: 8 of 16
                // samples covered halve its alpha.
                const Rgba color = paint((px + 0.5) * unit, (py + 0.5) * unit);
                const double alpha = color.alpha * covered / (kSamplesPerSide * kSamplesPerSide);
                Rgba& under = pixels_[static_cast<std::size_t>(py) * size_ + px];
                // Kept premultiplied while drawing.
                under.red = color.red * alpha + under.red * (1 - alpha);
                under.green = color.green * alpha + under.green * (1 - alpha);
                under.blue = color.blue * alpha + under.blue * (1 - alpha);
                under.alpha = alpha + under.alpha * (1 - alpha);
            }
        }
    }
    void Fill(const Shape& shape, Rgba color) { Fill(shape, Solid(color)); }

    std::vector<std::uint8_t> Pixels() const {
        std::vector<std::uint8_t> out;
        out.reserve(pixels_.size() * 4);
        const auto byte = [](double v) {
            return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        };
        for (const Rgba& p : pixels_) {
            const double a = p.alpha;
            // Divides out the premultiplied alpha, and an untouched pixel with alpha 0 gives four
            // zero bytes. Premultiplied red 0.25 at alpha 0.5 gives 0.5 × 255 = 127.5, which
            // rounds to 128.
            out.insert(out.end(), {byte(a > 0 ? p.red / a : 0), byte(a > 0 ? p.green / a : 0),
                                   byte(a > 0 ? p.blue / a : 0), byte(a)});
        }
        return out;
    }

private:
    int size_;
    std::vector<Rgba> pixels_;
};

const Rgba kLockBlue = Hex(0x2f5f9e);
const Rgba kLockBlueDark = Hex(0x1c3a63);
const Rgba kWhite = Hex(0xf4f6fa);

// A padlock whose body is centred on (cx, cy); at scale 1 the body is 20 wide and 16 high.
void DrawPadlock(Canvas& canvas, double cx, double cy, double scale, Rgba body, Rgba hole) {
    // Maps padlock coordinates, laid out around the body centre (32, 37), to (cx, cy) at the given
    // scale; at (32, 37) with scale 1 it is the identity.
    const auto at = [&](double x, double y) { return std::pair{cx + (x - 32) * scale, cy + (y - 37) * scale}; };
    const auto [bodyLeft, bodyTop] = at(22, 29);
    const auto [bodyRight, bodyBottom] = at(42, 45);
    const auto [arcX, arcY] = at(32, 24);
    const double half = 1.75 * scale;
    const auto [leftLeg, legTop] = at(26, 24);
    const auto [rightLeg, legBottom] = at(38, 30);
    // The shackle is the part of a ring at or above its centre, with mid radius 6 and width 3.5.
    // The legs at x 26 and 38 sit on the ring's ends and run down to y 30, into the body, which
    // starts at y 29.
    const Shape arc = [=, ring = Ring(arcX, arcY, 6 * scale + half, 6 * scale - half)](double x, double y) {
        return y <= arcY && ring(x, y);
    };
    canvas.Fill(Union({arc, RoundRect(leftLeg - half, legTop, leftLeg + half, legBottom, 0),
                       RoundRect(rightLeg - half, legTop, rightLeg + half, legBottom, 0),
                       RoundRect(bodyLeft, bodyTop, bodyRight, bodyBottom, 2 * scale)}),
                body);
    const auto [holeX, holeY] = at(32, 36);
    const auto [slotLeft, slotTop] = at(31, 37);
    const auto [slotRight, slotBottom] = at(33, 42);
    canvas.Fill(Union({Circle(holeX, holeY, 2.5 * scale), RoundRect(slotLeft, slotTop, slotRight, slotBottom, 0)}),
                hole);
}

// The blue badge with a white padlock in the lower right corner of the file types that are locked.
void DrawLockBadge(Canvas& canvas) {
    // A dark square from 29 to 59 across, then a gradient square inset by 1.5 on each side, which
    // leaves a dark rim. At scale 0.8 the padlock body is 16 wide and 12.8 high.
    canvas.Fill(RoundRect(29, 31, 59, 61, 6), kLockBlueDark);
    canvas.Fill(RoundRect(30.5, 32.5, 57.5, 59.5, 5), Vertical(Hex(0x4a7cc0), kLockBlue, 32, 60));
    DrawPadlock(canvas, 44, 48.5, 0.8, kWhite, kLockBlue);
}

Shape ShieldShape() {
    return [](double x, double y) {
        if (y < 4 || y > 60) {
            return false;
        }
        const double t = (y - 30) / 30;
        // The half-width grows linearly from 0 at y 4 to 24 at y 12, holds to y 30, then follows a
        // quarter ellipse down to 0 at y 60. At y 45, t = 0.5 and the half-width is 24 × √0.75 ≈
        // 20.8.
        const double half = y <= 12 ? 24 * (y - 4) / 8 : y <= 30 ? 24 : 24 * std::sqrt(1 - t * t);
        return std::abs(x - 32) <= half;
    };
}

void DrawProgram(Canvas& canvas) {
    canvas.Fill(ShieldShape(), kLockBlueDark);
    canvas.Fill(Scaled(ShieldShape(), 32, 32, 0.9), Vertical(Hex(0x4a7cc0), kLockBlue, 6, 58));
    DrawPadlock(canvas, 32, 37, 1, kWhite, kLockBlue);
}

void DrawLockedFile(Canvas& canvas) {
    // The page outline with its top right corner cut off. A lighter page inset by 1.5 follows,
    // then the triangle of the folded corner.
    const Shape page = Polygon({{10, 3}, {38, 3}, {50, 15}, {50, 61}, {10, 61}});
    canvas.Fill(page, Hex(0x8a93a0));
    canvas.Fill(Polygon({{11.5, 4.5}, {37.4, 4.5}, {48.5, 15.6}, {48.5, 59.5}, {11.5, 59.5}}), Hex(0xfbfcfe));
    canvas.Fill(Polygon({{38, 3}, {38, 15}, {50, 15}}), Hex(0xd5dbe3));
    for (const double line : {20.0, 26.0, 32.0}) {
        // Text lines at y 20, 26 and 32; only the first (below 25) ends early, at 34.
        canvas.Fill(RoundRect(16, line, line < 25 ? 34 : 43, line + 2.5, 1), Hex(0xb7c2d1));
    }
    DrawLockBadge(canvas);
}

void DrawLockedFolder(Canvas& canvas) {
    // Tab and back are filled as one shape, then the front from y 20 with a gradient, then a
    // highlight strip along its top edge.
    canvas.Fill(Union({RoundRect(3, 9, 28, 22, 3), RoundRect(3, 14, 61, 55, 3)}), Hex(0xb07a18));
    canvas.Fill(RoundRect(3, 20, 61, 55, 3), Vertical(Hex(0xf6c35a), Hex(0xe3a336), 20, 55));
    canvas.Fill(RoundRect(3, 20, 61, 22, 1), Hex(0xfadb8f));
    DrawLockBadge(canvas);
}

void DrawMemberKey(Canvas& canvas) {
    canvas.Fill(RoundRect(3, 11, 61, 53, 7), Hex(0x2e7d3e));
    canvas.Fill(RoundRect(5, 13, 59, 51, 5.5), Hex(0xe8f4ea));
    const Rgba gold = Hex(0xd39b12);
    const Shape key = Union({Ring(19, 32, 10, 4.5), RoundRect(27, 29, 55, 35, 1), RoundRect(42, 34, 46.5, 42, 0.5),
                             RoundRect(49.5, 34, 55, 45, 0.5)});
    // The key is grown by 1.08 and drawn in the darker colour first; the key itself, drawn over
    // it, leaves that as an outline.
    canvas.Fill(Scaled(key, 32, 32, 1.08), Hex(0x8a6208));
    canvas.Fill(key, Vertical(Hex(0xf3c84a), gold, 22, 45));
}

void DrawSkin(Canvas& canvas) {
    canvas.Fill(Circle(32, 32, 29), Hex(0xc9b3ec));
    canvas.Fill(Circle(32, 32, 27), [](double x, double y) {
        // A radial gradient from (26, 24) that reaches the second colour at 34 units, where Mix
        // clamps it.
        const double d = std::sqrt((x - 26) * (x - 26) + (y - 24) * (y - 24)) / 34;
        return Mix(Hex(0xa988dc), Hex(0x4f2c86), d);
    });
    canvas.Fill(Circle(24, 21, 8), Hex(0xffffff, 0.35));
    canvas.Fill(Circle(21, 40, 4.5), Hex(0xe0524a));
    canvas.Fill(Circle(32, 45, 4.5), Hex(0xf2c14e));
    canvas.Fill(Circle(43, 40, 4.5), Hex(0x3bb3a9));
}

struct Design {
    IconKind kind;
    std::string_view name;
    void (*draw)(Canvas&);
};

const Design kDesigns[] = {
    {IconKind::kProgram, "kestrum", DrawProgram},
    {IconKind::kLockedFile, "application-x-kestrum-locked", DrawLockedFile},
    {IconKind::kLockedFolder, "application-x-kestrum-locked-folder", DrawLockedFolder},
    {IconKind::kMemberKey, "application-x-kestrum-member-key", DrawMemberKey},
    {IconKind::kSkin, "application-x-kestrum-skin", DrawSkin},
};

const Design& DesignOf(IconKind kind) {
    // Finds the entry by kind rather than by position, so the table's order does not matter.
    return *std::find_if(std::begin(kDesigns), std::end(kDesigns), [&](const Design& d) { return d.kind == kind; });
}

} // namespace

std::string_view IconName(IconKind kind) {
    return DesignOf(kind).name;
}

std::vector<std::uint8_t> DrawIcon(IconKind kind, int size) {
    Canvas canvas(size);
    DesignOf(kind).draw(canvas);
    return canvas.Pixels();
}

} // namespace kestrum::icon_maker
