// The drop target's own artwork, drawn in code: a glass disc with a padlock, whose rim light turns
// while Kestrum works. Also the BMP writer the skins and the tests' fixtures are made with.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kestrum::skin_maker {

inline constexpr int kBuiltInWidth = 97;
inline constexpr int kBuiltInHeight = 96;

struct Bgra {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t alpha = 0;
};

// A BMP file image of 24 or 32 bits per pixel; pixel(x, y) counts y from the top. A top-down image
// stores a negative height.
std::vector<std::uint8_t> MakeBmp(int width, int height, int bitCount, bool topDown,
                                  const std::function<Bgra(int x, int y)>& pixel);

// The picture at one step of the animation: phase 0 is the picture at rest (the built-in skin).
std::vector<std::uint8_t> DrawTargetPicture(int width, int height, double phase);

} // namespace kestrum::skin_maker
