// A PNG file of 8-bit RGBA pixels, for the icons the icon maker writes.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrum::icon_maker {

// rgba holds width x height pixels, rows from the top; empty when zlib fails.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

} // namespace kestrum::icon_maker
