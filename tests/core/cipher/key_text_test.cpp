#include "core/cipher/key_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace kestrum::core {
namespace {

using Key = std::array<std::uint8_t, 32>;

Key KeyOf(const std::string& text) {
    Key key{};
    KeyFromText(key.data(), text.c_str());
    return key;
}

int Value(char c) {
    const std::string symbols = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    return static_cast<int>(symbols.find(c));
}

// For texts of symbols only the packing is a little-endian stream of 6-bit values.
Key BitStream(const std::string& text) {
    Key key{};
    for (std::size_t p = 0; p < text.size(); ++p) {
        for (int bit = 0; bit < 6; ++bit) {
            const std::size_t at = 6 * p + bit;
            if (at < 256 && ((Value(text[p]) >> bit) & 1) != 0) {
                key[at / 8] |= static_cast<std::uint8_t>(1u << (at % 8));
            }
        }
    }
    return key;
}

const std::string k42 = "01234ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijk";
const std::string k43 = k42 + "z";

TEST(KeyFromText, SymbolTextsPackSixBitsEach) {
    const std::string cases[] = {"", "0", "z", "zzzz", "9Az", "Zz09aZ", k42, k43};
    for (const auto& text : cases) {
        EXPECT_EQ(KeyOf(text), BitStream(text)) << '"' << text << '"';
    }
    EXPECT_EQ(KeyOf(""), Key{});
    EXPECT_EQ(KeyOf("zzzz")[0], 0x7d);
    EXPECT_EQ(KeyOf("zzzz")[1], 0xdf);
    EXPECT_EQ(KeyOf("zzzz")[2], 0xf7);
}

TEST(KeyFromText, ByteThirtyOneHoldsTheFortySecondAndFortyThirdSymbols) {
    const std::string all61(42, 'z');
    EXPECT_EQ(KeyOf(all61)[31], 0x0f) << "42 symbols set no bit above 251";
    EXPECT_EQ(KeyOf(all61 + "F")[31], 0xff) << "the 43rd symbol's low four bits fill the high half";
    EXPECT_EQ(KeyOf(all61 + "z")[31], 0xdf);
    EXPECT_EQ(KeyOf(all61 + "zzzzzzzz"), KeyOf(all61 + "z")) << "symbols past the 43rd are dropped";
}

struct QuirkCase {
    const char* text;
    std::array<std::uint8_t, 3> firstBytes; // the rest of the key stays zero
};

// A non-symbol keeps its position; at the fourth place of a group it also keeps the offset,
// so the next group is set and XORed over the same three bytes.
TEST(KeyFromText, NonSymbolsKeepTheirPosition) {
    const QuirkCase cases[] = {
        {"abc!defg", {0x27, 0x9a, 0xaa}}, // equal to "defg" alone
        {"defg", {0x27, 0x9a, 0xaa}},
        {"abc!d!fg", {0x27, 0xf9, 0xaa}}, // byte 1 is not set at position 5, so 'b' and 'c' stay in it
        {"a!c", {0x24, 0x60, 0x02}},
        {"\xe3\x81\x82"
         "A",
         {0x00, 0x00, 0x28}}, // UTF-8 bytes take positions 0 to 2; A is the fourth
    };
    for (const auto& c : cases) {
        Key expected{};
        expected[0] = c.firstBytes[0];
        expected[1] = c.firstBytes[1];
        expected[2] = c.firstBytes[2];
        EXPECT_EQ(KeyOf(c.text), expected) << '"' << c.text << '"';
    }
}

TEST(KeyFromText, StopsAfterSixtyFourCharacters) {
    std::string stuck;
    for (int i = 0; i < 16; ++i) {
        stuck += "abc!"; // every group lands on bytes 0 to 2
    }
    EXPECT_EQ(KeyOf(stuck + "zzzz"), KeyOf("abc")) << "the 65th character and beyond are not read";
}

// Exactly 32 bytes on the heap (the sanitizers catch any write past them) and a guard byte.
TEST(KeyFromText, NeverWritesPastTheKey) {
    std::string stuck;
    for (int i = 0; i < 20; ++i) {
        stuck += "zzz!";
    }
    const std::string cases[] = {std::string(100, 'z'), k43, stuck, std::string(64, 'z') + "!"};
    for (const auto& text : cases) {
        auto exact = std::make_unique<std::uint8_t[]>(32);
        KeyFromText(exact.get(), text.c_str());

        std::array<std::uint8_t, 33> guarded{};
        guarded[32] = 0xa5;
        KeyFromText(guarded.data(), text.c_str());
        EXPECT_EQ(guarded[32], 0xa5) << text;
        EXPECT_EQ(std::memcmp(exact.get(), guarded.data(), 32), 0) << text;
    }
}

} // namespace
} // namespace kestrum::core
