/*
 * Packs a key text into 32 bytes, four 6-bit symbol values to three bytes, with each symbol's low
 * bits first.
 */
#include "core/cipher/key_text.h"

namespace kestrum::core {

namespace {

constexpr int kKeyBytes = 32;

// Position among 0-9, A-Z, a-z, or -1.
[[nodiscard]] int SymbolValue(unsigned char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 36;
    }
    return -1;
}

void SetByte(std::uint8_t* key, int at, unsigned value) {
    // Offsets past byte 31 are dropped: 64 characters would reach byte 47.
    if (at < kKeyBytes) {
        key[at] = static_cast<std::uint8_t>(value);
    }
}

void XorByte(std::uint8_t* key, int at, unsigned value) {
    if (at < kKeyBytes) {
        key[at] ^= static_cast<std::uint8_t>(value);
    }
}

} // namespace

void KeyFromText(std::uint8_t* key, const char* text) {
    int offset = 0;
    // p counts every character, skipped ones too, so a symbol's place in its group follows its
    // position in the text.
    for (int p = 0; p < kKeyTextMaxCharacters && text[p] != '\0'; ++p) {
        const int value = SymbolValue(static_cast<unsigned char>(text[p]));
        if (value < 0) {
            continue;
        }
        const auto v = static_cast<unsigned>(value);
        // For "1A": '1' gives 1, so key[0] = 1. Then 'A' gives 10: 10 << 6 is 0x280, truncated to
        // 0x80, so key[0] = 0x81, and key[1] = 10 >> 2 = 2.
        switch (p % 4) {
        case 0:
            SetByte(key, offset, v);
            break;
        case 1:
            XorByte(key, offset, v << 6);
            SetByte(key, offset + 1, v >> 2);
            break;
        case 2:
            XorByte(key, offset + 1, v << 4);
            SetByte(key, offset + 2, v >> 4);
            break;
        default:
            XorByte(key, offset + 2, v << 2);
            // Offset advances only here, so if the fourth character of a group is skipped, the
            // next group lands on the same three bytes.
            offset += 3;
            break;
        }
    }
}

} // namespace kestrum::core
