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
