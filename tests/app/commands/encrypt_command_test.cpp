// /encrypt from the context menu: one group for the whole selection, what is locked already left out.
#include <gtest/gtest.h>

#include "app/commands/item_commands.h"
#include "tests/app/commands/item_command_fixture.h"

namespace kestrum::test {
namespace {

TEST_F(ItemCommandTest, EncryptSkipsWhatIsLockedAlready) {
    AddGroup(0);
    WriteFile(docs / "photos" / "a.jpg", "jpg");
    const fs::path folder = Locked(docs / "photos", 0);
    WriteFile(docs / "b.txt", "b");
    const fs::path file = Locked(docs / "b.txt", 0);
    const std::string folderBytes = ReadFile(folder);
    const std::string fileBytes = ReadFile(file);
    WriteFile(docs / "c.txt", "plain");

    app::RunEncrypt(application, Paths({folder, docs / "c.txt", file}));

    EXPECT_TRUE(engineUi.calls().empty());
    EXPECT_EQ(Events(), (std::vector<std::string>{"busy 1", "job 135", "busy 2"}));
    EXPECT_EQ(OpeningSlot(docs / "c_txt.kvt"), 0u);
    EXPECT_EQ(ReadFile(folder), folderBytes);
    EXPECT_EQ(ReadFile(file), fileBytes);
    EXPECT_TRUE(QuitRequested());
}

// Nothing left to lock: no group is asked for, and the user is told why, in words of its own (the
// unlock's string for a name that cannot be unlocked says something else in Japanese).
TEST_F(ItemCommandTest, EncryptOfOnlyLockedItemsSaysTheyAreLocked) {
    AddGroup(0);
    AddGroup(1);
    WriteFile(docs / "b.txt", "b");
    const fs::path file = Locked(docs / "b.txt", 0);
    const std::string fileBytes = ReadFile(file);

    app::RunEncrypt(application, Paths({file}));

    EXPECT_EQ(engineUi.MessageIds(), std::vector<int>{406});
    EXPECT_TRUE(groupChoices.empty());
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(ReadFile(file), fileBytes);
}

TEST_F(ItemCommandTest, EncryptWithTheChoiceCancelledDoesNothing) {
    AddGroup(0);
    AddGroup(1);
    WriteFile(docs / "c.txt", "plain");
    AnswerGroupChoice(std::nullopt);

    app::RunEncrypt(application, Paths({docs / "c.txt"}));

    ASSERT_EQ(groupChoices.size(), 1u);
    EXPECT_EQ(groupChoices[0].role, core::DialogRole::CurrentDialog);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(ReadFile(docs / "c.txt"), "plain");
    EXPECT_FALSE(QuitRequested());
}

TEST_F(ItemCommandTest, EncryptWithoutUsableGroupSaysSo) {
    AddGroup(0, core::GroupDate{2001, 2, 3});
    WriteFile(docs / "c.txt", "plain");

    app::RunEncrypt(application, Paths({docs / "c.txt"}));

    EXPECT_EQ(engineUi.MessageIds(), std::vector<int>{225});
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(ReadFile(docs / "c.txt"), "plain");
}

// A lock that fails is reported and leaves the plain item where it was.
TEST_F(ItemCommandTest, EncryptReportsAFailedLockAndKeepsTheSource) {
    AddGroup(0);
    WriteFile(docs / "c.txt", "plain");
    host.FailNextThreadStart();

    app::RunEncrypt(application, Paths({docs / "c.txt"}));

    EXPECT_EQ(engineUi.MessageIds(), std::vector<int>{160});
    EXPECT_EQ(ReadFile(docs / "c.txt"), "plain");
    EXPECT_FALSE(fs::exists(docs / "c_txt.kvt"));
}

} // namespace
} // namespace kestrum::test
