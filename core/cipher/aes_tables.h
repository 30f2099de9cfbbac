// Internal: the AES lookup tables, computed by the compiler from the field arithmetic. Words
// hold a column with its first byte in the high byte.
#pragma once

#include <array>
#include <cstdint>

namespace kestrum::core::aes_tables {

using Table = std::array<std::uint32_t, 256>;

struct Tables {
    std::array<Table, 4> forward;      // SubBytes + ShiftRows + MixColumns, rotated per input row
    std::array<Table, 4> forwardLast;  // SubBytes alone, placed at row 0..3
    std::array<Table, 4> inverse;      // InvSubBytes + InvMixColumns, rotated per input row
    std::array<Table, 4> inverseLast;  // InvSubBytes alone, placed at row 0..3
    std::array<Table, 4> invMixColumn; // InvMixColumns of one byte at row 0..3 (decryption schedule)
};

[[nodiscard]] constexpr std::uint8_t Times2(std::uint8_t b) {
    return static_cast<std::uint8_t>((b << 1) ^ ((b & 0x80) != 0 ? 0x1b : 0));
}

[[nodiscard]] constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    for (; b != 0; b >>= 1, a = Times2(a)) {
        if ((b & 1) != 0) {
            product ^= a;
        }
    }
    return product;
}

[[nodiscard]] constexpr std::uint32_t Column(std::uint8_t r0, std::uint8_t r1, std::uint8_t r2, std::uint8_t r3) {
    return (std::uint32_t{r0} << 24) | (std::uint32_t{r1} << 16) | (std::uint32_t{r2} << 8) | r3;
}

[[nodiscard]] constexpr std::uint32_t RotateRight8(std::uint32_t x, int times) {
    const int n = 8 * times;
    return n == 0 ? x : (x >> n) | (x << (32 - n));
}

[[nodiscard]] constexpr std::array<std::uint8_t, 256> MakeSubstitution() {
    // Powers of the generator 3 give every field inverse without a search.
    std::array<std::uint8_t, 256> power{};
    std::array<std::uint8_t, 256> log{};
    std::uint8_t x = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = x;
        log[x] = static_cast<std::uint8_t>(i);
        x = static_cast<std::uint8_t>(x ^ Times2(x));
    }
    std::array<std::uint8_t, 256> box{};
    for (int v = 0; v < 256; ++v) {
        const std::uint8_t inverse = v == 0 ? 0 : power[(255 - log[v]) % 255];
        std::uint8_t s = inverse;
        std::uint8_t rotated = inverse;
        for (int k = 0; k < 4; ++k) {
            rotated = static_cast<std::uint8_t>((rotated << 1) | (rotated >> 7));
            s ^= rotated;
        }
        box[v] = static_cast<std::uint8_t>(s ^ 0x63);
    }
    return box;
}

[[nodiscard]] constexpr Tables MakeTables() {
    const std::array<std::uint8_t, 256> box = MakeSubstitution();
    std::array<std::uint8_t, 256> inverseBox{};
    for (int v = 0; v < 256; ++v) {
        inverseBox[box[v]] = static_cast<std::uint8_t>(v);
    }
    Tables t{};
    for (int v = 0; v < 256; ++v) {
        const std::uint8_t s = box[v];
        const std::uint8_t si = inverseBox[v];
        const auto b = static_cast<std::uint8_t>(v);
        const std::uint32_t forward = Column(Times2(s), s, s, static_cast<std::uint8_t>(Times2(s) ^ s));
        const std::uint32_t inverse = Column(Multiply(si, 14), Multiply(si, 9), Multiply(si, 13), Multiply(si, 11));
        const std::uint32_t mix = Column(Multiply(b, 14), Multiply(b, 9), Multiply(b, 13), Multiply(b, 11));
        for (int row = 0; row < 4; ++row) {
            t.forward[row][v] = RotateRight8(forward, row);
            t.inverse[row][v] = RotateRight8(inverse, row);
            t.invMixColumn[row][v] = RotateRight8(mix, row);
            t.forwardLast[row][v] = std::uint32_t{s} << (24 - 8 * row);
            t.inverseLast[row][v] = std::uint32_t{si} << (24 - 8 * row);
        }
    }
    return t;
}

alignas(64) inline constexpr Tables kTables = MakeTables();

} // namespace kestrum::core::aes_tables
