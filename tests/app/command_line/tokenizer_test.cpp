// How texts and argument vectors split into tokens, and which tokens are switches.
#include "app/command_line/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/unknown_switch.h"

namespace kestrum::app {
namespace {

// One ParseParam call: the token, whether it was taken as a switch (passed without its slash), and
// whether it was the last token.
struct Fed {
    std::u16string param;
    bool isSwitch;
    bool isLast;
    bool operator==(const Fed&) const = default;
};

// Records what the tokenizer feeds; "tmp" stands for a switch whose name is also taken at the root.
class Recorder : public CommandLineInfo {
public:
    void ParseParam(std::u16string_view param, bool isSwitch, bool isLast) override {
        fed.push_back({std::u16string(param), isSwitch, isLast});
    }
    // "tmp" exists at the root, so the case SwitchNameWinsOverExistingItem shows the switch name
    // is checked before the root.
    bool NamesSwitch(std::u16string_view name) const override { return name == u"drop" || name == u"tmp"; }
    std::vector<Fed> fed;
};

// Prints a Fed readably when an expectation fails.
void PrintTo(const Fed& f, std::ostream* os) {
    *os << "{" << testing::PrintToString(f.param) << (f.isSwitch ? " switch" : " plain") << (f.isLast ? " last}" : "}");
}

struct TokenCase {
    const char* name;
    std::u16string text;
    std::vector<Fed> expected;
};

class TokenizeTest : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenizeTest, FeedsTokensInOrder) {
    Recorder recorder;
    TokenizeCommandLine(recorder, GetParam().text);
    EXPECT_EQ(recorder.fed, GetParam().expected);
}

// Blanks and control characters up to \x1f separate tokens, but \x7f does not. A quote groups text
// only at a token's start, and backslash escapes nothing. An unclosed quote runs to the end.
// isLast holds even with trailing separators. A slash token is a switch unless it holds another
// slash or names an item at the root that is no switch name.
INSTANTIATE_TEST_SUITE_P(
    Texts, TokenizeTest,
    testing::Values(
        TokenCase{"Empty", u"", {}}, TokenCase{"OnlySeparators", u" \t\r\n\x01 ", {}},
        TokenCase{"SwitchAndPath", u"/drop a", {{u"drop", true, false}, {u"a", false, true}}},
        TokenCase{"ControlCharactersSeparate",
                  u"a\x1f"
                  u"b\x7f",
                  {{u"a", false, false}, {u"b\x7f", false, true}}},
        TokenCase{"TrailingSeparatorsStillLast", u"  a  \r\n", {{u"a", false, true}}},
        TokenCase{"QuotedBlankStaysOneToken", u"\"/home/u/a b.kvt\"", {{u"/home/u/a b.kvt", false, true}}},
        TokenCase{"QuotedSwitchIsSwitch", u"\"/drop\"", {{u"drop", true, true}}},
        TokenCase{"QuoteInsideTokenIsKept", u"ab\"c d", {{u"ab\"c", false, false}, {u"d", false, true}}},
        TokenCase{"WordAfterClosingQuoteIsNextToken", u"\"abc\"def", {{u"abc", false, false}, {u"def", false, true}}},
        TokenCase{"EmptyQuotesGiveEmptyToken", u"\"\"", {{u"", false, true}}},
        TokenCase{"UnclosedQuoteRunsToEnd", u"x \"a b ", {{u"x", false, false}, {u"a b ", false, true}}},
        TokenCase{"NoEscapeCharacter", u"\"a\\\"b\"", {{u"a\\", false, false}, {u"b\"", false, true}}},
        TokenCase{"PathWithSlashesIsNoSwitch",
                  u"/decrypt /home/u/a.kvt",
                  {{u"decrypt", true, false}, {u"/home/u/a.kvt", false, true}}},
        TokenCase{"UnknownMissingNameIsSwitch",
                  u"/drop " + test::UnknownSwitchToken(u"xyz"),
                  {{u"drop", true, false}, {test::UnknownSwitchToken(u"xyz").substr(1), true, true}}},
        TokenCase{"LoneSlashIsSwitch", u"/", {{u"", true, true}}},
        TokenCase{"ExistingRootItemIsPath", u"/drop /etc", {{u"drop", true, false}, {u"/etc", false, true}}},
        TokenCase{"SwitchNameWinsOverExistingItem", u"/tmp", {{u"tmp", true, true}}},
        TokenCase{"TrailingSlashMakesPath", u"/drop/", {{u"/drop/", false, true}}}),
    [](const auto& info) { return info.param.name; });

// Each element is one token: a blank does not split it and its quotes stay. The slash rules still
// apply, so "/etc" is a path.
TEST(ParseArgumentsTest, TakesEachElementAsOneTokenWithoutQuoteRemoval) {
    Recorder recorder;
    const std::vector<std::u16string> arguments{u"/drop", u"/run/u/a b.tmp", u"\"q\"", u"/etc"};
    ParseArguments(recorder, arguments);
    const std::vector<Fed> expected{
        {u"drop", true, false}, {u"/run/u/a b.tmp", false, false}, {u"\"q\"", false, false}, {u"/etc", false, true}};
    EXPECT_EQ(recorder.fed, expected);
}

} // namespace
} // namespace kestrum::app
