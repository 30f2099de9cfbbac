// Internal: the state of the random stream, shared by random.cpp and the test seam only.
#pragma once

#include <cstdint>

namespace kestrum::core::random_detail {

struct RandomGeneratorState {
    std::uint32_t z = 0;
    std::uint32_t w = 0;
    std::uint32_t output = 0;
    int byteIndex = 4; // 4: output is used up
    bool seeded = false;
};

[[nodiscard]] RandomGeneratorState& ProcessRandomState();

} // namespace kestrum::core::random_detail
