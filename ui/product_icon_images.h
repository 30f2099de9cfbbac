// The program's icon as PNG images of the sizes a window manager picks from, drawn by the icon maker at
// build time and compiled in.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrum::ui {

std::vector<std::span<const std::uint8_t>> ProductIconImages();

} // namespace kestrum::ui
