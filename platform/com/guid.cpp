/*
 * Converts a GUID to and from its 38-character braced text. Both directions go through the same
 * sixteen bytes in text order, with a hyphen before the 5th, 7th, 9th and 11th bytes. GuidText
 * writes two capital digits per byte and adds a hyphen whenever the text past its brace reaches a
 * kHyphens place. ParseGuid checks the length, braces and hyphen places and gathers nibbles into
 * bytes. Only after every character has passed does it build the fields, so out changes only on
 * success.
 */
#include "platform/com/guid.h"

#include <cstddef>

namespace kestrum::platform::com {

namespace {

// Places of the hyphens in the text without its braces.
constexpr std::size_t kHyphens[] = {8, 13, 18, 23};
// 32 hexadecimal digits plus 4 hyphens.
constexpr std::size_t kInnerLength = 36;

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    return -1;
}

// The sixteen bytes in text order: Data1, Data2, Data3 big-endian as written, then Data4.
std::array<std::uint8_t, 16> TextOrderBytes(const GUID& guid) {
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 4; ++i) {
        // Most significant byte first: i = 0 shifts by 24, so Data1 0x0000010E gives the bytes 00
        // 00 01 0E.
        bytes[i] = static_cast<std::uint8_t>(guid.Data1 >> (24 - 8 * i));
    }
    bytes[4] = static_cast<std::uint8_t>(guid.Data2 >> 8);
    bytes[5] = static_cast<std::uint8_t>(guid.Data2);
    bytes[6] = static_cast<std::uint8_t>(guid.Data3 >> 8);
    bytes[7] = static_cast<std::uint8_t>(guid.Data3);
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[8 + i] = guid.Data4[i];
    }
    return bytes;
}

} // namespace

std::u16string GuidText(const GUID& guid) {
    constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    const auto bytes = TextOrderBytes(guid);
    std::u16string text = u"{";
    std::size_t hyphen = 0;
    for (const std::uint8_t byte : bytes) {
        // The -1 discounts the brace. After four bytes the text is the brace plus 8 digits, so the
        // first hyphen lands at place 8. Inserted hyphens count toward later places, so the next
        // one is at 13 = 8 + 1 + 4.
        if (hyphen < std::size(kHyphens) && text.size() - 1 == kHyphens[hyphen]) {
            text.push_back(u'-');
            ++hyphen;
        }
        // High nibble first, so byte 0xA5 becomes "A5".
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    text.push_back(u'}');
    return text;
}

bool ParseGuid(std::u16string_view text, GUID& out) {
    // The size test comes first, so front and back are only read on a 38-unit view.
    if (text.size() != kInnerLength + 2 || text.front() != u'{' || text.back() != u'}') {
        return false;
    }
    const std::u16string_view inner = text.substr(1, kInnerLength);
    std::array<std::uint8_t, 16> bytes{};
    std::size_t nibble = 0;
    std::size_t hyphen = 0;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        // Hyphens are accepted only at these places; a hyphen anywhere else fails as a
        // non-hexadecimal digit.
        if (hyphen < std::size(kHyphens) && i == kHyphens[hyphen]) {
            if (inner[i] != u'-') {
                return false;
            }
            ++hyphen;
            continue;
        }
        const int value = HexValue(inner[i]);
        if (value < 0) {
            return false;
        }
        // Each byte takes exactly two digits: the first is shifted up by the second, so 'A' then
        // '5' give 0x0A and then 0xA5.
        bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] << 4 | value);
        ++nibble;
    }
    GUID guid;
    guid.Data1 = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
                 static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
    guid.Data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    guid.Data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
    for (std::size_t i = 0; i < 8; ++i) {
        guid.Data4[i] = bytes[8 + i];
    }
    out = guid;
    return true;
}

} // namespace kestrum::platform::com
