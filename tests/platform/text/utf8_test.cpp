#include "platform/text.h"

#include <gtest/gtest.h>

namespace kestrum::platform {
namespace {

TEST(Utf8, RoundTripsBmpAndSupplementaryCharacters) {
    const std::u16string text = u"a\u00e9\u65e5\u672c\U0001F600/";
    EXPECT_EQ(ToUtf8(text), "a\xc3\xa9\xe6\x97\xa5\xe6\x9c\xac\xf0\x9f\x98\x80/");
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
}

// Bytes that are no UTF-8 travel as lone surrogates and come back as the same bytes, never as a
// separator or another character.
TEST(Utf8, BrokenInputIsCarriedByteForByte) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"\xc0\xaf", u"\xdcc0\xdcaf"}, // overlong '/' must never turn into a separator
        {"\xed\xa0\x80", u"\xdced\xdca0\xdc80"},
        {"a\xe6\x97", u"a\xdce6\xdc97"},
        {"\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"},
        {"caf\xe9.txt", u"caf\xdce9.txt"}, // Latin-1 from an old share
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FromUtf8(c.utf8), c.utf16);
        EXPECT_EQ(ToUtf8(FromUtf8(c.utf8)), c.utf8);
    }
    // Unpaired surrogates that stand for no byte still give U+FFFD.
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t{0xD800})), "\xef\xbf\xbd");
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t{0xDC10})), "\xef\xbf\xbd");
}

} // namespace
} // namespace kestrum::platform
