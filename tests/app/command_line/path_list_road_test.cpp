// How lists reach a command: the writers' start arguments and command lines in text form that name lists.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/command_line/command_line_info.h"
#include "app/command_line/tokenizer.h"
#include "core/path_list/path_list_file.h"
#include "tests/core/path_list/list_test_files.h"
#include "tests/support/fresh_user.h"

namespace kestrum::app {
namespace {

namespace fs = std::filesystem;
using test::U16;

// Local names for the shared list-file helpers used by both tests.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    test::WriteFileBytes(path, bytes);
}
std::string Utf16(std::u16string_view text) {
    return test::Utf16Bytes(text);
}
fs::path TempFolder() {
    return test::TempListFolder();
}

// Each test runs as a fresh user, so the temporary list folder starts empty.
class ListRoadTest : public kestrum::test::FreshUserTest {};

// The road of each writer's list: its start arguments, and Kestrum's parse of them.
TEST_F(ListRoadTest, EachWritersArgumentsCarryTheListToItsCommand) {
    // Each writer: its list prefix, the switch its start arguments must begin with, and the
    // command code the parse must give.
    const struct {
        std::u16string_view prefix;
        const char16_t* command;
        int code;
    } writers[] = {{core::kTargetListPrefix, u"/drop", kCommandDrop},
                   {core::kExtensionListPrefix, u"/encrypt", kCommandEncrypt}};
    const std::vector<std::u16string> selected{u"/h/a b.txt", u"/h/c.kvt"};
    for (const auto& writer : writers) {
        std::u16string listPath;
        // listPath is filled with the path of the list file just written.
        ASSERT_EQ(core::WritePathListFile(writer.prefix, selected, listPath), core::kPathListWritten);
        const auto arguments = core::PathListArguments(writer.prefix, listPath);
        EXPECT_EQ(arguments, (std::vector<std::u16string>{writer.command, u"/file", listPath}));

        CKestrumCommandLineInfo info;
        // ParseArguments reads the file named after /file into pathList in order and deletes it,
        // as the check below shows.
        ParseArguments(info, arguments);
        EXPECT_EQ(info.command, writer.code);
        EXPECT_EQ(info.pathList, selected);
        EXPECT_FALSE(fs::exists(platform::ToUtf8(listPath)));
    }
    // A prefix other than the two writers' gives no arguments at all.
    EXPECT_TRUE(core::PathListArguments(u"KSE", u"/x").empty());
}

// Command lines in text form that name lists, with a temporary folder whose path holds a blank.
TEST_F(ListRoadTest, TokenizedListsAreReadInOrderAndDeleted) {
    // The temporary folder is placed under XDG_RUNTIME_DIR, pointed at a folder whose name holds a
    // blank and that only its owner may use; the assert proves the temporary folder path now holds
    // a blank.
    const fs::path runtime = user.root() / "run time";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    user.setEnv("XDG_RUNTIME_DIR", runtime.string());
    ASSERT_NE(TempFolder().string().find(' '), std::string::npos);

    const fs::path first = TempFolder() / "KSWfirst1.tmp";
    const fs::path second = TempFolder() / "PRMsecnd2.tmp";
    // List files are UTF-16 with CRLF line ends; the second holds a quoted path, and the parse
    // drops the quotes.
    WriteBytes(first, Utf16(u"/h/a\r\n/h/b\r\n"));
    WriteBytes(second, Utf16(u"\"/h/c\"\r\n"));
    const std::u16string quotedFirst = u"\"" + U16(first) + u"\"";
    const std::u16string quotedSecond = u"\"" + U16(second) + u"\"";

    struct Case {
        std::u16string text;
        int command;
        std::vector<std::u16string> paths;
    } cases[] = {
        {u"/drop /file " + quotedFirst, kCommandDrop, {u"/h/a", u"/h/b"}},
        {u"/encrypt /file " + quotedFirst + u" " + quotedSecond, kCommandEncrypt, {u"/h/a", u"/h/b", u"/h/c"}},
        {u"/file " + quotedFirst + u" /unlock " + quotedSecond, kCommandUnlock, {u"/h/a", u"/h/b", U16(second)}},
    };
    // Each parse deletes the list it reads, so both files are written again before each case.
    for (const auto& c : cases) {
        WriteBytes(first, Utf16(u"/h/a\r\n/h/b\r\n"));
        WriteBytes(second, Utf16(u"\"/h/c\"\r\n"));
        CKestrumCommandLineInfo info;
        TokenizeCommandLine(info, c.text);
        EXPECT_EQ(info.command, c.command) << platform::ToUtf8(c.text);
        EXPECT_EQ(info.pathList, c.paths) << platform::ToUtf8(c.text);
        // Only the first file is checked, because in the third case the second is not read as a
        // list and so not deleted.
        EXPECT_FALSE(fs::exists(first)) << platform::ToUtf8(c.text);
    }
}

} // namespace
} // namespace kestrum::app
