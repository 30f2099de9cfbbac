// What a whole command line leaves in Kestrum's command-line object.
#include "app/command_line/command_line_info.h"

#include <gtest/gtest.h>

#include "app/command_line/tokenizer.h"
#include "tests/support/unknown_switch.h"

namespace kestrum::app {
namespace {

// One case: the raw command line and the command, mode, silent flag, path list and joined path
// text expected once it is tokenized and CollectPaths has run.
struct ParseCase {
    const char* name;
    std::u16string text;
    int command;
    int mode;
    int silent;
    std::vector<std::u16string> pathList;
    std::u16string pathText;
};

class CommandLineParseTest : public testing::TestWithParam<ParseCase> {};

// CollectPaths builds pathText from pathList. One path is kept as it is ("/etc" gives "/etc"). Two
// or more each end in a newline ({"a","b"} gives "a\nb\n", {"",""} gives "\n\n"). One empty path
// gives "".
TEST_P(CommandLineParseTest, FillsTheObject) {
    const auto& c = GetParam();
    CKestrumCommandLineInfo info;
    TokenizeCommandLine(info, c.text);
    info.CollectPaths();
    EXPECT_EQ(info.command, c.command);
    EXPECT_EQ(info.mode, c.mode);
    EXPECT_EQ(info.silent, c.silent);
    EXPECT_EQ(info.pathList, c.pathList);
    EXPECT_EQ(info.pathText, c.pathText);
}

// Switch names match in any case. The last command switch wins, and an unknown switch sets
// kCommandUnknown unless a command follows. Any switch, unknown too, puts the mode back to
// kModePath. silent becomes 1 only when a path is read in silent mode and stays 1 after that mode
// ends; "/addtgt /silent" leaves it 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineParseTest,
    testing::Values(
        ParseCase{"Nothing", u"", kCommandNone, kModePath, 0, {}, u""},
        ParseCase{"DecryptInCapitalsWithQuotedPath",
                  u"/DECRYPT \"/home/u/a b.kvt\"",
                  kCommandDecrypt,
                  kModePath,
                  0,
                  {u"/home/u/a b.kvt"},
                  u"/home/u/a b.kvt"},
        ParseCase{"DecryptWithLinuxPath",
                  u"/decrypt /home/u/a.kvt",
                  kCommandDecrypt,
                  kModePath,
                  0,
                  {u"/home/u/a.kvt"},
                  u"/home/u/a.kvt"},
        ParseCase{"TwoPathsNoSwitch", u"a b", kCommandNone, kModePath, 0, {u"a", u"b"}, u"a\nb\n"},
        ParseCase{"ConfAndSkinKeepTheirCodes", u"/conf", kCommandConf, kModePath, 0, {}, u""},
        ParseCase{"Skin", u"/SkIn", kCommandSkin, kModePath, 0, {}, u""},
        ParseCase{"LastCommandWins", u"/edit /editpro", kCommandEditPro, kModePath, 0, {}, u""},
        ParseCase{"UnknownAfterCommand",
                  u"/drop " + test::UnknownSwitchToken(u"xyz"),
                  kCommandUnknown,
                  kModePath,
                  0,
                  {},
                  u""},
        ParseCase{
            "CommandAfterUnknown", test::UnknownSwitchToken(u"xyz") + u" /drop", kCommandDrop, kModePath, 0, {}, u""},
        ParseCase{"LoneSlashIsUnknown", u"/", kCommandUnknown, kModePath, 0, {}, u""},
        ParseCase{"ExistingRootFolderIsPath", u"/drop /etc", kCommandDrop, kModePath, 0, {u"/etc"}, u"/etc"},
        ParseCase{"EmptyQuotesGiveEmptyPath", u"\"\"", kCommandNone, kModePath, 0, {u""}, u""},
        ParseCase{"TwoEmptyPaths", u"\"\" \"\"", kCommandNone, kModePath, 0, {u"", u""}, u"\n\n"},
        ParseCase{
            "SilentMarksRun", u"/addgrp /silent a b", kCommandAddGroup, kModeSilentPath, 1, {u"a", u"b"}, u"a\nb\n"},
        ParseCase{
            "SwitchEndsSilentMode", u"/silent a /unlock b", kCommandUnlock, kModePath, 1, {u"a", u"b"}, u"a\nb\n"},
        ParseCase{"ModeSwitchLeavesCommand", u"/addtgt /silent", kCommandAddTarget, kModeSilentPath, 0, {}, u""},
        ParseCase{"AnySwitchResetsMode", u"/file /drop", kCommandDrop, kModePath, 0, {}, u""},
        ParseCase{"UnknownSwitchResetsModeToo",
                  u"/silent " + test::UnknownSwitchToken(u"nope") + u" a",
                  kCommandUnknown,
                  kModePath,
                  0,
                  {u"a"},
                  u"a"}),
    [](const auto& info) { return info.param.name; });

// A switch name is matched whole: "/dro" would be a path if the root held "dro", so the name goes to the
// object as the tokenizer hands a switch on.
TEST(CommandLineParseTest, APrefixOfASwitchIsUnknown) {
    CKestrumCommandLineInfo info;
    // The name is passed without its slash, as a switch and as the last token, the way the
    // tokenizer passes a switch on.
    info.ParseParam(u"dro", true, true);
    EXPECT_EQ(info.command, kCommandUnknown);
}

// Every code that has a switch comes back from parsing its own argument; the others have none.
TEST(CommandArgumentTest, ParsesBackToItsCode) {
    // The loop runs one code past kCommandUnknown, so a code beyond the named ones is also checked
    // to give an empty argument.
    for (int code = kCommandNone; code <= kCommandUnknown + 1; ++code) {
        const std::u16string argument = CommandArgument(code);
        if (code == kCommandNone || code >= kCommandUnknown) {
            EXPECT_EQ(argument, u"") << code;
            continue;
        }
        CKestrumCommandLineInfo info;
        // The argument goes through the whole tokenizer, so it must be a text the tokenizer reads
        // as that command's switch.
        TokenizeCommandLine(info, argument);
        EXPECT_EQ(info.command, code) << code;
    }
}

} // namespace
} // namespace kestrum::app
