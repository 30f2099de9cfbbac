// /drop: one plain item, an ignored one, a member key, several plain items, locked and plain together,
// several locked items when dropping means viewing.
#include <gtest/gtest.h>

#include "app/commands/item_commands.h"
#include "core/groups/group_table.h"
#include "core/keys/member_key_writer.h"
#include "platform/folders.h"
#include "tests/app/commands/item_command_fixture.h"
#include "tests/core/groups/test_records.h"

namespace kestrum::test {
namespace {

// The events of a run with one job: "busy 1", the job, "busy 2".
const std::vector<std::string> kOneLock{"busy 1", "job 135", "busy 2"};

TEST_F(ItemCommandTest, OnePlainItemWithOneUsableGroupLocksWithoutADialog) {
    // The group in slot 0 is dated so it is no longer usable, leaving slot 1 as the only choice.
    AddGroup(0, core::GroupDate{2001, 2, 3}); // no longer usable
    AddGroup(1);
    WriteFile(docs / "a.txt", "plain");

    app::RunDrop(application, Paths({docs / "a.txt"}));

    EXPECT_TRUE(groupChoices.empty());
    EXPECT_TRUE(engineUi.calls().empty());
    EXPECT_EQ(Events(), kOneLock);
    // The locked file's name is the item's name with its dot turned into an underscore plus
    // ".kvt": "a.txt" becomes "a_txt.kvt".
    EXPECT_EQ(OpeningSlot(docs / "a_txt.kvt"), 1u);
    EXPECT_FALSE(fs::exists(docs / "a.txt"));
    EXPECT_TRUE(QuitRequested());
}

TEST_F(ItemCommandTest, OneIgnoredItemGetsOnlyTheWarning) {
    AddGroup(0);
    AddGroup(1);
    // ".TXT" matches "a.txt", so ignored extensions match with or without a leading dot and in any
    // case.
    IgnoreExtensions({u"log", u".TXT"});
    WriteFile(docs / "a.txt", "plain");

    app::RunDrop(application, Paths({docs / "a.txt"}));

    ASSERT_EQ(engineUi.calls().size(), 1u);
    EXPECT_EQ(engineUi.calls()[0].kind, FakeEngineUi::Kind::IgnoredExtension);
    EXPECT_EQ(engineUi.calls()[0].text, u"a.txt");
    // A lone ignored item gets only this warning: no group choice and no busy or job events.
    EXPECT_EQ(engineUi.calls()[0].role, core::DialogRole::CurrentDialog);
    EXPECT_TRUE(groupChoices.empty());
    EXPECT_EQ(Events(), std::vector<std::string>{"ignored"});
    EXPECT_EQ(ReadFile(docs / "a.txt"), "plain");
    EXPECT_FALSE(fs::exists(docs / "a_txt.kvt"));
}

TEST_F(ItemCommandTest, ThreePlainItemsOneIgnoredLockInListOrder) {
    AddGroup(0);
    AddGroup(1);
    IgnoreExtensions({u"log"});
    for (const char* name : {"a.txt", "b.log", "c.txt"}) {
        WriteFile(docs / name, name);
    }
    // Two usable groups and two lockable items, so one group choice is asked for the whole run.
    AnswerGroupChoice(1);

    app::RunDrop(application, Paths({docs / "a.txt", docs / "b.log", docs / "c.txt"}));

    ASSERT_EQ(groupChoices.size(), 1u);
    EXPECT_FALSE(groupChoices[0].groupChange);
    EXPECT_EQ(groupChoices[0].role, core::DialogRole::CurrentDialog);
    // The ignored item is reported in list order between the two jobs, inside one busy pair.
    EXPECT_EQ(Events(), (std::vector<std::string>{"busy 1", "job 135", "ignored", "job 135", "busy 2"}));
    EXPECT_EQ(OpeningSlot(docs / "a_txt.kvt"), 1u);
    EXPECT_EQ(OpeningSlot(docs / "c_txt.kvt"), 1u);
    EXPECT_EQ(ReadFile(docs / "b.log"), "b.log");
    EXPECT_TRUE(QuitRequested());
}

TEST_F(ItemCommandTest, SeveralPlainItemsWithTheChoiceCancelledStayAndTheRunGoesOn) {
    AddGroup(0);
    AddGroup(1);
    WriteFile(docs / "a.txt", "a");
    WriteFile(docs / "b.txt", "b");
    // Cancelling the choice locks nothing and does not ask the application to quit.
    AnswerGroupChoice(std::nullopt);

    app::RunDrop(application, Paths({docs / "a.txt", docs / "b.txt"}));

    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(ReadFile(docs / "a.txt"), "a");
    EXPECT_FALSE(QuitRequested());
}

// One answer to the mixed question and which half it must act on: lock the plain item, unlock the
// locked one, or neither.
struct MixedCase {
    const char* name;
    int choice;
    bool plainLocked;
    bool lockedUnlocked;
};

void PrintTo(const MixedCase& c, std::ostream* os) {
    *os << c.name;
}

class MixedDropTest : public ItemCommandTest, public ::testing::WithParamInterface<MixedCase> {};

TEST_P(MixedDropTest, ChoiceWorksOnItsHalfOnly) {
    const MixedCase& c = GetParam();
    AddGroup(0);
    WriteFile(docs / "x.txt", "was locked");
    // Locks x.txt into group 0; its bytes are kept to show that a refusal leaves the locked file
    // unchanged.
    const fs::path locked = Locked(docs / "x.txt", 0);
    const std::string lockedBytes = ReadFile(locked);
    WriteFile(docs / "y.txt", "plain");
    engineUi.AnswerMixedAction(c.choice);

    app::RunDrop(application, Paths({locked, docs / "y.txt"}));

    ASSERT_FALSE(engineUi.calls().empty());
    EXPECT_EQ(engineUi.calls()[0].kind, FakeEngineUi::Kind::MixedAction);
    EXPECT_EQ(engineUi.calls()[0].role, core::DialogRole::CurrentDialog);
    EXPECT_EQ(engineUi.calls().size(), 1u);
    EXPECT_EQ(fs::exists(docs / "y_txt.kvt"), c.plainLocked);
    EXPECT_EQ(fs::exists(docs / "y.txt"), !c.plainLocked);
    if (c.lockedUnlocked) {
        EXPECT_EQ(ReadFile(docs / "x.txt"), "was locked");
        EXPECT_FALSE(fs::exists(locked));
    } else {
        EXPECT_EQ(ReadFile(locked), lockedBytes);
        EXPECT_FALSE(fs::exists(docs / "x.txt"));
    }
    const int jobs = (c.plainLocked ? 1 : 0) + (c.lockedUnlocked ? 1 : 0);
    // Each case runs at most one job, whose events number three; with no job there are none.
    EXPECT_EQ(Events().size(), jobs == 0 ? 0u : 3u);
    EXPECT_TRUE(QuitRequested());
}

INSTANTIATE_TEST_SUITE_P(Choices, MixedDropTest,
                         ::testing::Values(MixedCase{"Lock", core::kMixedLock, true, false},
                                           MixedCase{"Unlock", core::kMixedUnlock, false, true},
                                           MixedCase{"Cancel", core::kMixedNothing, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LockedDropCase {
    const char* name;
    int answer; // to the question whether to unlock instead of viewing
};

void PrintTo(const LockedDropCase& c, std::ostream* os) {
    *os << c.name;
}

class LockedItemsDropTest : public ItemCommandTest, public ::testing::WithParamInterface<LockedDropCase> {};

TEST_P(LockedItemsDropTest, ViewingSeveralAsksToUnlockInstead) {
    AddGroup(0);
    // Setting "dnd" 0 makes a drop of locked items view them; more than one then asks whether to
    // unlock instead.
    SetSetting(u"dnd", 0);
    WriteFile(docs / "a.txt", "a");
    WriteFile(docs / "b.txt", "b");
    const fs::path a = Locked(docs / "a.txt", 0);
    const fs::path b = Locked(docs / "b.txt", 0);
    engineUi.AnswerUnlockInstead(GetParam().answer);

    app::RunDrop(application, Paths({a, b}));

    ASSERT_EQ(engineUi.calls().size(), 1u);
    EXPECT_EQ(engineUi.calls()[0].kind, FakeEngineUi::Kind::ConfirmUnlockInstead);
    EXPECT_TRUE(tempViews.empty());
    // IDOK unlocks both items in one run (a job 133 each), while IDCANCEL does nothing; no
    // temporary view opens either way.
    const bool unlocked = GetParam().answer == core::IDOK;
    EXPECT_EQ(fs::exists(a), !unlocked);
    EXPECT_EQ(fs::exists(b), !unlocked);
    EXPECT_EQ(fs::exists(docs / "a.txt"), unlocked);
    EXPECT_EQ(fs::exists(docs / "b.txt"), unlocked);
    EXPECT_EQ(Events(), unlocked ? (std::vector<std::string>{"busy 1", "job 133", "job 133", "busy 2"})
                                 : std::vector<std::string>{});
    EXPECT_EQ(QuitRequested(), unlocked);
}

INSTANTIATE_TEST_SUITE_P(Answers, LockedItemsDropTest,
                         ::testing::Values(LockedDropCase{"Unlock", core::IDOK},
                                           LockedDropCase{"Cancel", core::IDCANCEL}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemCommandTest, SeveralLockedItemsRegroupedWithOneChoice) {
    AddGroup(0);
    AddGroup(1);
    // Setting "dnd" 2 asks one group choice for all the locked items, flagged as a group change;
    // both are then relocked into slot 1 with a job 152 each.
    SetSetting(u"dnd", 2);
    WriteFile(docs / "a.txt", "a");
    WriteFile(docs / "b.txt", "b");
    const fs::path a = Locked(docs / "a.txt", 0);
    const fs::path b = Locked(docs / "b.txt", 0);
    AnswerGroupChoice(1);

    app::RunDrop(application, Paths({a, b}));

    ASSERT_EQ(groupChoices.size(), 1u);
    EXPECT_TRUE(groupChoices[0].groupChange);
    EXPECT_EQ(Events(), (std::vector<std::string>{"busy 1", "job 152", "job 152", "busy 2"}));
    EXPECT_EQ(OpeningSlot(a), 1u);
    EXPECT_EQ(OpeningSlot(b), 1u);
    EXPECT_TRUE(QuitRequested());
}

struct MemberKeyCase {
    const char* name;
    enum class Setup { RightPassword, WrongPassword, FullTable, LongName } setup;
    int message;
};

void PrintTo(const MemberKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class MemberKeyDropTest : public ItemCommandTest, public ::testing::WithParamInterface<MemberKeyCase> {};

TEST_P(MemberKeyDropTest, RegistrationOutcomeIsReported) {
    const MemberKeyCase& c = GetParam();
    AddGroup(0);
    // The key's password is "pw" with every other byte zero.
    core::PasswordBytes password{};
    password[0] = 'p';
    password[1] = 'w';
    FakeEngineUi quiet;
    const core::GroupRecord record = core::test::MakeRecord(core::test::IdFor(77), "shared");
    ASSERT_EQ(core::WriteMemberKeyToDesktop(quiet, record, core::kAuthorityMember, {}, {}, u"member.tam", password),
              core::kMemberKeyWritten);
    std::string name = "member.tam";
    if (c.setup == MemberKeyCase::Setup::LongName) {
        // The key's own path fits, and it opens in memory: no copy of it needs the longer Work folder.
        const std::size_t work = U(user.dataHome() / "Kestrum" / "Work").size() + 1;
        const std::size_t own = U(user.desktop()).size() + 1;
        ASSERT_GT(work, own);
        name = std::string(259 - own - 4, 'm') + ".tam";
        fs::rename(user.desktop() / "member.tam", user.desktop() / name);
    }
    if (c.setup == MemberKeyCase::Setup::FullTable) {
        // Slots 0 through 999 are filled, 1000 groups, so the member key cannot be added and
        // message 222 is shown.
        for (int i = 1; i < 1000; ++i) {
            AddGroup(i);
        }
    }
    core::PasswordBytes typed = password;
    if (c.setup == MemberKeyCase::Setup::WrongPassword) {
        // One changed byte makes the typed password wrong.
        typed[0] = 'q';
    }
    engineUi.AnswerMemberPassword(core::IDOK, typed);
    const std::size_t before = core::CountUsedSlots();

    app::RunDrop(application, Paths({user.desktop() / name}));

    EXPECT_EQ(engineUi.MessageIds(), std::vector<int>{c.message});
    // Only the right password and the long name register; the new group takes the slot at index
    // before.
    const bool registered = c.setup == MemberKeyCase::Setup::RightPassword || c.setup == MemberKeyCase::Setup::LongName;
    EXPECT_EQ(core::CountUsedSlots(), before + (registered ? 1 : 0));
    if (registered) {
        EXPECT_EQ(GroupId(before), core::test::IdFor(77));
    }
    // A member key only registers: no busy or job events.
    EXPECT_TRUE(Events().empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, MemberKeyDropTest,
                         ::testing::Values(MemberKeyCase{"Registered", MemberKeyCase::Setup::RightPassword, 180},
                                           MemberKeyCase{"WrongPassword", MemberKeyCase::Setup::WrongPassword, 185},
                                           MemberKeyCase{"FullTable", MemberKeyCase::Setup::FullTable, 222},
                                           MemberKeyCase{"LongName", MemberKeyCase::Setup::LongName, 180}),
                         [](const auto& info) { return std::string(info.param.name); });

// Alone, a folder named like a locked file goes the way of plain items; the lock itself then refuses
// the name, as it refuses every source with a locked item's extension.
TEST_F(ItemCommandTest, FolderNamedLikeALockedFileGoesToTheLock) {
    AddGroup(0);
    WriteFile(docs / "x.kvt" / "inner.txt", "inner");

    app::RunDrop(application, Paths({docs / "x.kvt"}));

    // The lock refuses the folder with message 166; the busy pair is still recorded with no job
    // between, and the inner file stays as it was.
    EXPECT_EQ(engineUi.MessageIds(), std::vector<int>{166});
    EXPECT_EQ(Events(), (std::vector<std::string>{"busy 1", "busy 2"}));
    EXPECT_EQ(ReadFile(docs / "x.kvt" / "inner.txt"), "inner");
    EXPECT_TRUE(QuitRequested());
}

} // namespace
} // namespace kestrum::test
