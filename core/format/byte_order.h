// Little-endian fields of the stored layouts, packed and read byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum::core::detail {

// Writes the lowest byte first and drops value bits beyond `bytes`; for example, 0x1234 in 2 bytes
// is 34 12. `bytes` must be at most 8, because a shift by 64 is undefined.
inline void StoreLe(std::uint8_t* out, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The inverse of StoreLe: byte i lands at bits 8i and up, so 34 12 reads back as 0x1234.
[[nodiscard]] inline std::uint64_t LoadLe(const std::uint8_t* in, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    }
    return value;
}

inline void StoreLe16(std::uint8_t* out, std::uint16_t value) {
    StoreLe(out, value, 2);
}
inline void StoreLe32(std::uint8_t* out, std::uint32_t value) {
    StoreLe(out, value, 4);
}
inline void StoreLe64(std::uint8_t* out, std::uint64_t value) {
    StoreLe(out, value, 8);
}
[[nodiscard]] inline std::uint16_t LoadLe16(const std::uint8_t* in) {
    return static_cast<std::uint16_t>(LoadLe(in, 2));
}
[[nodiscard]] inline std::uint32_t LoadLe32(const std::uint8_t* in) {
    return static_cast<std::uint32_t>(LoadLe(in, 4));
}
[[nodiscard]] inline std::uint64_t LoadLe64(const std::uint8_t* in) {
    return LoadLe(in, 8);
}

} // namespace kestrum::core::detail
