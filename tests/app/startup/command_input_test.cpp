// Input no command can use, found before any login: missing items are named and left out, so that a
// missing path is neither asked a password for nor taken for a folder.
#include "app/application/command_input.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "platform/text.h"
#include "tests/app/startup/startup_test_support.h"
#include "ui/message_boxes.h"

namespace kestrum::test {
namespace {

namespace fs = std::filesystem;

class CommandInputTest : public StartupTest {
protected:
    static std::u16string U(const fs::path& path) { return platform::FromUtf8(path.string()); }
};

TEST_F(CommandInputTest, MissingItemsAreNamedAndLeftOut) {
    const fs::path present = user.home() / "present.txt";
    std::ofstream(present) << "here";
    const fs::path missing = user.home() / "gone.txt";
    struct Case {
        int command;
        std::vector<std::u16string> paths;
        int result;
        std::vector<std::u16string> left;
    };
    const Case cases[] = {
        {app::kCommandEncrypt, {U(missing)}, app::kInputUnusable, {}},
        {app::kCommandDecrypt, {U(user.home() / "gone.kvt")}, app::kInputUnusable, {}},
        {app::kCommandDrop, {U(present), U(missing)}, app::kInputUsable, {U(present)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ui::MessageBoxes::Reset();
        ui::MessageBoxes::SetScripted(true);
        app::CKestrumCommandLineInfo commandLine;
        commandLine.command = c.command;
        commandLine.pathList = c.paths;
        commandLine.CollectPaths();
        EXPECT_EQ(app::CheckCommandInput(commandLine), c.result);
        EXPECT_EQ(commandLine.pathList, c.left);
        const std::vector<QString> shown = ShownTexts();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].startsWith(Text(422).left(10))) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QString::fromStdU16String(c.paths.back()))) << shown[0].toStdString();
    }
}

// A drop of a huge list of long names that do not exist must still end in one short message.
TEST_F(CommandInputTest, AHugeListIsOneMessageOfItsFirstNamesAndACount) {
    ui::MessageBoxes::SetScripted(true);
    app::CKestrumCommandLineInfo commandLine;
    commandLine.command = app::kCommandDrop;
    constexpr std::size_t kMissing = 100000;
    for (std::size_t i = 0; i < kMissing; ++i) {
        commandLine.pathList.push_back(U(user.home() / ("gone" + std::to_string(i) + std::string(1000, 'x'))));
    }
    EXPECT_EQ(app::CheckCommandInput(commandLine), app::kInputUnusable);
    const std::vector<QString> shown = ShownTexts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains(QString::fromStdString((user.home() / "gone0").string())));
    EXPECT_TRUE(shown[0].contains(QString::fromStdString((user.home() / "gone9").string())));
    EXPECT_FALSE(shown[0].contains(QString::fromStdString((user.home() / "gone10").string())));
    EXPECT_TRUE(shown[0].contains(QString::number(kMissing - app::kMaxNamedItems))) << shown[0].toStdString();
    EXPECT_LT(shown[0].size(), 4000);
}

TEST_F(CommandInputTest, AnItemNamedTwiceIsTakenOnceAndNamedOnce) {
    const fs::path present = user.home() / "present.txt";
    std::ofstream(present) << "here";
    const fs::path missing = user.home() / "gone.txt";
    ui::MessageBoxes::SetScripted(true);
    app::CKestrumCommandLineInfo commandLine;
    commandLine.command = app::kCommandEncrypt;
    // A short name too: it is kept inside the string object itself, not behind a pointer.
    commandLine.pathList = {U(present), U(missing), u"/q", U(present), U(missing), u"/q"};
    EXPECT_EQ(app::CheckCommandInput(commandLine), app::kInputUsable);
    EXPECT_EQ(commandLine.pathList, std::vector<std::u16string>{U(present)});
    const std::vector<QString> shown = ShownTexts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].count(QString::fromStdString(missing.string())), 1) << shown[0].toStdString();
    EXPECT_EQ(shown[0].count(QStringLiteral("/q\n")) + (shown[0].endsWith(QStringLiteral("/q")) ? 1 : 0), 1)
        << shown[0].toStdString();
}

// A list the drop target or the file manager handed over that cannot be read is told in a message, as the
// user who dropped the items sees no terminal.
TEST_F(CommandInputTest, AListThatCannotBeReadIsNamed) {
    ui::MessageBoxes::SetScripted(true);
    const fs::path list = user.home() / "list.txt";
    app::CKestrumCommandLineInfo commandLine;
    commandLine.ParseSwitch(u"drop");
    commandLine.ParseSwitch(u"file");
    commandLine.ParseParam(U(list), false, true);
    EXPECT_EQ(app::CheckCommandInput(commandLine), app::kInputUnusable);
    const std::vector<QString> shown = ShownTexts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].startsWith(Text(440).left(10))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QString::fromStdString(list.string())));
}

TEST_F(CommandInputTest, CommandsWithoutItemsAndOthersAreLeftAlone) {
    app::CKestrumCommandLineInfo edit;
    edit.command = app::kCommandEdit;
    EXPECT_EQ(app::CheckCommandInput(edit), app::kInputUsable);
    app::CKestrumCommandLineInfo unlock;
    unlock.command = app::kCommandUnlock;
    EXPECT_EQ(app::CheckCommandInput(unlock), app::kInputUnusable);
    EXPECT_TRUE(ShownTexts().empty());
}

} // namespace
} // namespace kestrum::test
