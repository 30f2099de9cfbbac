// The commands of the verbs of locked files: /decrypt by dblclk, the group check in front of them, and the
// file-information dialog.
#include <gtest/gtest.h>

#include "app/commands/item_commands.h"
#include "core/groups/group_table.h"
#include "tests/app/commands/item_command_fixture.h"

namespace kestrum::test {
namespace {

// What opening a locked item ends in, as chosen by dblclk.
enum class Outcome { TempView, Unlocked, Regrouped };

struct DecryptCase {
    const char* name;
    std::optional<int> dblclk; // none: absent
    bool folder;               // a locked folder rather than a locked file
    Outcome outcome;
};

void PrintTo(const DecryptCase& c, std::ostream* os) {
    *os << c.name;
}

class DecryptTest : public ItemCommandTest, public ::testing::WithParamInterface<DecryptCase> {};

// Slot 0 locks the item; the queued answer for slot 1 is used only where the item is regrouped.
TEST_P(DecryptTest, DblclkChoosesWhatOpeningDoes) {
    const DecryptCase& c = GetParam();
    AddGroup(0);
    AddGroup(1);
    // With no value given, the setting is left absent.
    if (c.dblclk) {
        SetSetting(u"dblclk", *c.dblclk);
    }
    const fs::path plain = c.folder ? docs / "photos" : docs / "report.txt";
    // A folder needs content, so the bytes go into a file inside it.
    WriteFile(c.folder ? plain / "a.jpg" : plain, "secret bytes");
    const fs::path locked = Locked(plain, 0);
    AnswerGroupChoice(1);

    EXPECT_EQ(app::RunDecrypt(application, Paths({locked})), 0);

    // Whatever dblclk says, no engine dialog or message is shown.
    EXPECT_TRUE(engineUi.calls().empty());
    switch (c.outcome) {
    case Outcome::TempView:
        ASSERT_EQ(tempViews.size(), 1u);
        EXPECT_EQ(tempViews[0].first, U(locked));
        EXPECT_EQ(tempViews[0].second, core::DialogRole::CurrentDialog);
        // The temporary view runs no job, and the locked item stays.
        EXPECT_TRUE(Events().empty());
        EXPECT_TRUE(fs::exists(locked));
        break;
    case Outcome::Unlocked:
        EXPECT_TRUE(tempViews.empty());
        // Unlocking brings back the plain item's bytes and removes the locked one.
        EXPECT_EQ(Events(), (std::vector<std::string>{"busy 1", "job 133", "busy 2"}));
        EXPECT_EQ(ReadFile(c.folder ? plain / "a.jpg" : plain), "secret bytes");
        EXPECT_FALSE(fs::exists(locked));
        break;
    case Outcome::Regrouped:
        ASSERT_EQ(groupChoices.size(), 1u);
        EXPECT_TRUE(groupChoices[0].groupChange);
        EXPECT_EQ(groupChoices[0].role, core::DialogRole::CurrentDialog);
        // After the regroup, the group in slot 1 opens the same locked file.
        EXPECT_EQ(Events(), (std::vector<std::string>{"busy 1", "job 152", "busy 2"}));
        EXPECT_EQ(OpeningSlot(locked), 1u);
        break;
    }
    // None of these outcomes marks the command as done.
    EXPECT_EQ(application.commandDone, 0);
}

INSTANTIATE_TEST_SUITE_P(Items, DecryptTest,
                         ::testing::Values(DecryptCase{"AbsentViews", std::nullopt, false, Outcome::TempView},
                                           DecryptCase{"ZeroUnlocksAFolder", 0, true, Outcome::Unlocked},
                                           DecryptCase{"OneUnlocks", 1, false, Outcome::Unlocked},
                                           DecryptCase{"TwoRegroups", 2, false, Outcome::Regrouped}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemCommandTest, DecryptRegroupWithoutUsableGroupSaysSo) {
    AddGroup(0);
    SetSetting(u"dblclk", 2);
    WriteFile(docs / "a.txt", "a");
    const fs::path locked = Locked(docs / "a.txt", 0);
    // Date A has passed since: the group still opens the file, but it may lock no more.
    core::TheGroupTable()[0].dateA = core::GroupDate{2001, 2, 3};

    app::RunDecrypt(application, Paths({locked}));

    // The same message the encrypt gives when no group can lock.
    EXPECT_EQ(engineUi.MessageIds(), std::vector<int>{225});
    // No choice is offered, since no group could be chosen.
    EXPECT_TRUE(groupChoices.empty());
    EXPECT_TRUE(Events().empty());
}

TEST_F(ItemCommandTest, ItemNoGroupOpensGetsOnlyTheGroupCheckMessage) {
    AddGroup(0);
    WriteFile(docs / "a.txt", "a");
    const fs::path locked = Locked(docs / "a.txt", 0);
    // The locking group is dropped and group 5 put in its place, so no group in the table opens
    // the file.
    core::ClearGroupTable();
    AddGroup(5);
    SetSetting(u"dblclk", 1);
    const std::string before = ReadFile(locked);

    // All four verbs are tried on the same file, each through the group check.
    for (const auto handler : {app::RunDecrypt, app::RunUnlock, app::RunTempView, app::RunChangeGroup}) {
        handler(application, Paths({locked}));
    }

    // "You are not a member of this group." for each, and nothing else.
    EXPECT_EQ(engineUi.MessageIds(), std::vector<int>(4, 174));
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(tempViews.empty());
    EXPECT_TRUE(groupChoices.empty());
    EXPECT_EQ(ReadFile(locked), before);
    // None of the refusals asks the run to end.
    EXPECT_FALSE(QuitRequested());
}

// A locked file cut short or with bytes added is broken: "Invalid file" before any group is tried, even
// where the group that locked it is at hand.
TEST_F(ItemCommandTest, LockedFileOfAWrongLengthIsAnInvalidFile) {
    AddGroup(0);
    // 5000 bytes make a locked file with more than a header and one block.
    WriteFile(docs / "a.txt", std::string(5000, 'a'));
    const std::string whole = ReadFile(Locked(docs / "a.txt", 0));
    struct Case {
        const char* what;
        std::string bytes;
    };
    // One case cuts inside the header, one drops 16 bytes from the end, and one adds a single
    // byte.
    const Case cases[] = {
        {"cut inside the header", whole.substr(0, 100)},
        {"last block cut off", whole.substr(0, whole.size() - 16)},
        {"one byte added", whole + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(docs / "a_txt.kvt", c.bytes);
        // Only the messages shown for this case are compared.
        const std::size_t before = engineUi.MessageIds().size();
        for (const auto handler : {app::RunDecrypt, app::RunUnlock}) {
            handler(application, Paths({docs / "a_txt.kvt"}));
        }
        const std::vector<int> shown = engineUi.MessageIds();
        EXPECT_EQ(std::vector<int>(shown.begin() + static_cast<std::ptrdiff_t>(before), shown.end()),
                  (std::vector<int>{224, 224}));
        // The broken file is left as it was.
        EXPECT_EQ(ReadFile(docs / "a_txt.kvt"), c.bytes);
    }
}

TEST_F(ItemCommandTest, UnlockOfAFileThatIsNotLockedIsRefusedByTheGroupCheck) {
    AddGroup(0);
    // 400 bytes of 'k' carry the locked suffix but were never locked, and the group check refuses
    // them with 174 rather than 224.
    WriteFile(docs / "fake.kvt", std::string(400, 'k'));

    app::RunUnlock(application, Paths({docs / "fake.kvt"}));

    EXPECT_EQ(engineUi.MessageIds(), std::vector<int>{174});
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(ReadFile(docs / "fake.kvt"), std::string(400, 'k'));
}

TEST_F(ItemCommandTest, TempViewEndsTheRun) {
    AddGroup(0);
    WriteFile(docs / "a.txt", "a");
    const fs::path locked = Locked(docs / "a.txt", 0);

    // Unlike a decrypt that ends in a view, this command is checked to ask the run to end.
    app::RunTempView(application, Paths({locked}));

    ASSERT_EQ(tempViews.size(), 1u);
    EXPECT_EQ(tempViews[0].second, core::DialogRole::CurrentDialog);
    EXPECT_TRUE(QuitRequested());
}

TEST_F(ItemCommandTest, FileInfoNamesTheOpeningGroupAsMainWindow) {
    AddGroup(0);
    AddGroup(1);
    WriteFile(docs / "a.txt", "a");
    // The file is locked with slot 1, so the dialog must name group1.
    const fs::path locked = Locked(docs / "a.txt", 1);
    engineUi.AnswerLockFileInfo(core::IDOK);

    // The dialog's answer is what RunFileInfo returns.
    EXPECT_EQ(app::RunFileInfo(application, Paths({locked})), core::IDOK);

    ASSERT_EQ(engineUi.calls().size(), 1u);
    const FakeEngineUi::Call& call = engineUi.calls()[0];
    EXPECT_EQ(call.kind, FakeEngineUi::Kind::LockFileInfo);
    // The dialog shows the file name only, not its folder.
    EXPECT_EQ(call.text, u"a_txt.kvt");
    EXPECT_EQ(call.groupName, u"group1");
    EXPECT_EQ(call.role, core::DialogRole::MainWindow);
}

TEST_F(ItemCommandTest, GateThatEndsTheCommandLeavesEverything) {
    AddGroup(0);
    WriteFile(docs / "a.txt", "a");
    // kestrum_target holds another password than the stored one.
    target.heldPasswordAnswer = 1;

    app::RunDrop(application, Paths({docs / "a.txt"}));

    // The command counts as done, while the plain file, the dialogs and the jobs are all
    // untouched.
    EXPECT_EQ(application.commandDone, 1);
    EXPECT_TRUE(engineUi.calls().empty());
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(ReadFile(docs / "a.txt"), "a");
}

} // namespace
} // namespace kestrum::test
