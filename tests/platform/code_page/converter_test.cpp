/*
 * Checks the conversions between UTF-16 text and code-page bytes, ToCodePage and FromCodePage, and
 * the lead-byte query IsLeadByte. Parameterised suites run tables of cases: exact round trips for
 * each supported code page, characters that must become the default character rather than a
 * similar-looking byte, an output limit that keeps double-byte characters whole, and byte input
 * with invalid sequences. Other tests sweep separator look-alikes over every supported code page,
 * refuse unknown code pages, and run conversions on eight threads at once so that any shared
 * converter state would show.
 */
#include "platform/code_page.h"

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kestrum::platform {
namespace {

// One case for both directions: text must encode to exactly bytes under codePage, and bytes must
// decode to exactly text.
struct RoundTrip {
    unsigned codePage;
    std::u16string text;
    std::string bytes;
};

// gtest finds this PrintTo through argument-dependent lookup and uses it to label each case in its
// output; only the code page and the byte count are printed.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.codePage << " (" << c.bytes.size() << " bytes)";
}

class CodePageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Each direction is checked against the table rather than against the other direction's output, so
// an error in one cannot be hidden by a matching error in the other.
TEST_P(CodePageRoundTrip, ConvertsBothWaysExactly) {
    const RoundTrip& c = GetParam();
    std::string bytes;
    const ToCodePageResult to = ToCodePage(c.codePage, c.text, '?', bytes);
    EXPECT_TRUE(to.converted());
    // usedDefault must stay false because every text in the table can be represented in full, so
    // no character may have been replaced.
    EXPECT_FALSE(to.usedDefault);
    EXPECT_EQ(bytes, c.bytes);

    std::u16string text;
    EXPECT_EQ(FromCodePage(c.codePage, c.bytes, text), FromCodePageResult::kOk);
    EXPECT_EQ(text, c.text);
}

// Covers every listed code page, with ANSI and OEM pages paired on the same text so they must
// differ in their bytes, plus UTF-8 with a character outside the BMP. The last case has an
// embedded NUL, so lengths must come from the string sizes and not from a terminator.
INSTANTIATE_TEST_SUITE_P(
    WindowsTables, CodePageRoundTrip,
    ::testing::Values(RoundTrip{932, u"日本語ｶ／", "\x93\xFA\x96\x7B\x8C\xEA\xB6\x81\x5E"},
                      RoundTrip{932, u"a\\b~", "a\\b~"}, // 932 keeps ASCII, backslash included
                      RoundTrip{936, u"中文", "\xD6\xD0\xCE\xC4"}, RoundTrip{949, u"한국", "\xC7\xD1\xB1\xB9"},
                      RoundTrip{950, u"中文", "\xA4\xA4\xA4\xE5"}, RoundTrip{1250, u"łŻ", "\xB3\xAF"},
                      RoundTrip{852, u"łŻ", "\x88\xBD"}, RoundTrip{1251, u"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
                      RoundTrip{866, u"Привет", "\x8F\xE0\xA8\xA2\xA5\xE2"}, RoundTrip{1252, u"é€", "\xE9\x80"},
                      RoundTrip{437, u"é", "\x82"}, RoundTrip{850, u"é", "\x82"}, RoundTrip{1253, u"Ωλ", "\xD9\xEB"},
                      RoundTrip{737, u"Ωλ", "\x97\xA2"}, RoundTrip{1254, u"ğİ", "\xF0\xDD"},
                      RoundTrip{857, u"ğİ", "\xA7\x98"},
                      RoundTrip{kCodePageUtf8, u"日\U0001F600", "\xE6\x97\xA5\xF0\x9F\x98\x80"},
                      RoundTrip{1252, std::u16string(u"a\0b", 3), std::string("a\0b", 3)}));

// A character the code page cannot represent exactly, and the bytes expected when it is replaced
// by the default character.
struct Refusal {
    unsigned codePage;
    std::u16string text;
    std::string bytes;
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.codePage << " to \"" << c.bytes << "\"";
}

class CodePageRefusal : public ::testing::TestWithParam<Refusal> {};

// The default here is '_', so each '_' in the expected bytes marks one replaced character.
TEST_P(CodePageRefusal, WritesTheDefaultCharacterAndSaysSo) {
    const Refusal& c = GetParam();
    std::string bytes;
    const ToCodePageResult result = ToCodePage(c.codePage, c.text, '_', bytes);
    // Replacing characters with the default still counts as a conversion; usedDefault is what
    // reports it.
    EXPECT_TRUE(result.converted());
    EXPECT_TRUE(result.usedDefault);
    EXPECT_EQ(bytes, c.bytes);
}

// The surrogate cases fix the unit of replacement: a valid pair becomes one default byte, and so
// does each unpaired surrogate, whether high or low, at the start or at the end.
INSTANTIATE_TEST_SUITE_P(NoBestFit, CodePageRefusal,
                         ::testing::Values(Refusal{1252, u"a\uFF0Fb", "a_b"}, // fullwidth solidus is not '/'
                                           Refusal{437, u"\uFF3C", "_"},      // fullwidth reverse solidus is not '\'
                                           Refusal{1252, u"x日", "x_"},       // outside the code page
                                           Refusal{932, u"\u00A5", "_"},      // yen sign: 0x5C reads back as '\'
                                           Refusal{932, u"\u301C", "_"},      // wave dash: 0x8160 reads back as U+FF5E
                                           Refusal{1252, u"\U0001F600!", "_!"}, // a surrogate pair is one character
                                           Refusal{1252, u"\xD800x", "_x"},     // an unpaired surrogate
                                           Refusal{1252, u"x\xDC00", "x_"},     // an unpaired low surrogate at the end
                                           Refusal{949, u"\u20A9", "_"}));      // won sign is not '\'

// A wider sweep than the refusal table: for every supported code page and each of these slash and
// backslash look-alikes, the one-character output must never be the path separator byte on its
// own. The result is ignored, so a page may map the character to some other byte or use the
// default.
TEST(CodePageConverter, NoSupportedCodePageTurnsALookAlikeIntoASeparator) {
    const unsigned codePages[] = {932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 437, 737, 850, 852, 857, 866};
    const char16_t lookAlikes[] = {0xFF0F, 0xFF3C, 0x2215, 0x2044, 0x29F8, 0x29F5, 0xFE68, 0x00A5, 0x20A9};
    for (unsigned codePage : codePages) {
        for (char16_t c : lookAlikes) {
            std::string bytes;
            // The bytes are what is checked.
            (void)ToCodePage(codePage, std::u16string(1, c), '_', bytes);
            EXPECT_NE(bytes, "/") << codePage << " U+" << std::hex << static_cast<unsigned>(c);
            EXPECT_NE(bytes, "\\") << codePage << " U+" << std::hex << static_cast<unsigned>(c);
        }
    }
}

// Output limit case under code page 932: text, the most bytes allowed, the expected bytes, and
// whether all of the text fits.
struct Limit {
    std::u16string text;
    std::size_t maxBytes;
    std::string bytes;
    bool fits;
};

void PrintTo(const Limit& c, std::ostream* os) {
    *os << c.text.size() << " units within " << c.maxBytes;
}

class CodePageLimit : public ::testing::TestWithParam<Limit> {};

// bytes starts as "old" so the case also shows that the output is replaced rather than appended
// to, even when nothing fits.
TEST_P(CodePageLimit, KeepsWholeCharactersWithinTheLimit) {
    const Limit& c = GetParam();
    std::string bytes = "old";
    const ToCodePageResult result = ToCodePage(932, c.text, '_', bytes, c.maxBytes);
    EXPECT_EQ(result.doesNotFit, !c.fits);
    EXPECT_EQ(bytes, c.bytes);
}

// Traced: "ab日" with 3 bytes gives "ab" and doesNotFit, since 日 needs two bytes and only one is
// left; with 4 it all fits. "日x" with 1 byte gives nothing at all, so conversion stops at the
// first character that does not fit and never adds the ones after it. The last case shows the
// default character takes its byte from the limit like any other.
INSTANTIATE_TEST_SUITE_P(DoubleByte, CodePageLimit,
                         ::testing::Values(Limit{u"ab日", 3, "ab", false}, // the two bytes of 日 are never split
                                           Limit{u"ab日", 4, "ab\x93\xFA", true}, Limit{u"", 0, "", true},
                                           Limit{u"a", 0, "", false}, Limit{u"日x", 1, "", false},
                                           Limit{u"a\u00A5", 1, "a", false})); // the default char counts

// Invalid input is reported as kInvalidSequence but still decoded: each bad spot becomes U+FFFD
// and decoding goes on after it. In the second case only the lead byte is replaced, and the space
// that failed to be its trail is kept as text.
TEST(CodePageConverter, ReportsInvalidSequencesAndKeepsTheRest) {
    struct Case {
        unsigned codePage;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {932, "a\x81", u"a\uFFFD"},           // a lead byte cut off at the end
        {932, "\x81\x20z", u"\uFFFD z"},      // a lead byte with no valid trail
        {kCodePageUtf8, "\xC3x", u"\uFFFDx"}, // a broken UTF-8 sequence
        {950, "\xA4\xA4\xFF", u"中\uFFFD"},
    };
    for (const auto& c : cases) {
        std::u16string text;
        EXPECT_EQ(FromCodePage(c.codePage, c.bytes, text), FromCodePageResult::kInvalidSequence) << c.codePage;
        EXPECT_EQ(text, c.text) << c.codePage;
    }
}

// On an unsupported code page the output is cleared rather than left with its earlier content, as
// the "old" start value shows; code page 0 is refused when decoding too.
TEST(CodePageConverter, RefusesAnUnknownCodePage) {
    std::string bytes = "old";
    EXPECT_TRUE(ToCodePage(12345, u"a", '?', bytes).unsupported);
    EXPECT_TRUE(bytes.empty());
    std::u16string text;
    EXPECT_EQ(FromCodePage(0, "a", text), FromCodePageResult::kUnsupported);
}

// Even threads use 932 and odd ones 950 on the same text, so converter state shared between
// threads would hand one page's bytes or text to the other. Each thread counts failures only in
// its own slot of wrong, so no locking is needed, and the vector is read only after every join.
TEST(CodePageConverter, ThreadsConvertAtTheSameTimeWithoutMixingStates) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            const unsigned codePage = t % 2 == 0 ? 932 : 950;
            const std::string expected = t % 2 == 0 ? "\x93\xFA\x96\x7B" : "\xA4\xE9\xA5\xBB";
            for (int i = 0; i < 2000; ++i) {
                std::string bytes;
                std::u16string text;
                // The bytes and the text are what is checked.
                (void)ToCodePage(codePage, u"日本", '?', bytes);
                (void)FromCodePage(codePage, bytes, text);
                // The bool adds as 0 or 1, counting the iterations in which either direction went
                // wrong.
                wrong[t] += bytes != expected || text != u"日本";
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

// Checks bytes at and next to the edges of the lead-byte ranges of the double-byte pages. A
// single-byte page such as 1252 reports no lead bytes, and 0x5C is not a lead byte under 932.
TEST(CodePageConverter, KnowsTheLeadBytesOfDoubleByteCodePages) {
    struct Case {
        unsigned codePage;
        unsigned char byte;
        bool lead;
    } cases[] = {{932, 0x81, true},  {932, 0x9F, true},   {932, 0xA0, false}, {932, 0xB6, false},
                 {932, 0xE0, true},  {932, 0xFD, false},  {936, 0x81, true},  {949, 0xFE, true},
                 {950, 0x80, false}, {1252, 0x81, false}, {932, 0x5C, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsLeadByte(c.codePage, c.byte), c.lead) << c.codePage << " " << static_cast<int>(c.byte);
    }
}

} // namespace
} // namespace kestrum::platform
