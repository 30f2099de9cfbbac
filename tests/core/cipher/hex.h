// Hex text to bytes for the test vectors.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrum::core::test {

inline std::vector<std::uint8_t> Hex(std::string_view text) {
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(nibble(text[i]) * 16 + nibble(text[i + 1])));
    }
    return bytes;
}

} // namespace kestrum::core::test
