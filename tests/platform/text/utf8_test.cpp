#include "platform/text.h"

#include <gtest/gtest.h>

namespace kestrum::platform {
namespace {

TEST(Utf8, RoundTripsBmpAndSupplementaryCharacters) {
    const std::u16string text = u"a\u00e9\u65e5\u672c\U0001F600/";
    EXPECT_EQ(ToUtf8(text), "a\xc3\xa9\xe6\x97\xa5\xe6\x9c\xac\xf0\x9f\x98\x80/");
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
}

TEST(Utf8, BrokenInputBecomesReplacementCharacters) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"\xc0\xaf", u"\ufffd\ufffd"}, // overlong '/' must never turn into a separator
        {"\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},
        {"a\xe6\x97", u"a\ufffd\ufffd"},
        {"\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FromUtf8(c.utf8), c.utf16);
    }
    EXPECT_EQ(ToUtf8(std::u16string(1, char16_t{0xD800})), "\xef\xbf\xbd");
}

} // namespace
} // namespace kestrum::platform
