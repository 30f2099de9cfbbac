// /addgrp: a member key registered behind the gate, what each outcome shows and whether the run may
// save the table; the installer's silent run and a store that cannot be read register nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "app/commands/registration_commands.h"
#include "app/login_gate/store_notice.h"
#include "core/groups/group_store.h"
#include "core/groups/group_table.h"
#include "core/keys/member_key_writer.h"
#include "tests/app/commands/item_command_fixture.h"
#include "tests/core/groups/test_records.h"
#include "ui/message_boxes.h"

namespace kestrum::test {
namespace {

// What one setup must lead to: the engine messages, the message boxes the run shows, the
// commandDone value and whether one group was added.
struct AddGroupCase {
    const char* name;
    enum class Setup { Fresh, Silent, AlreadyHeld, Broken, UnreadableStore } setup;
    std::vector<int> messages; // engine messages (0: a composed text)
    int boxes;                 // message boxes of the run itself (the store notice)
    int commandDone;
    bool registered;
};

void PrintTo(const AddGroupCase& c, std::ostream* os) {
    *os << c.name;
}

class AddGroupCommandTest : public ItemCommandTest, public ::testing::WithParamInterface<AddGroupCase> {};

TEST_P(AddGroupCommandTest, OutcomeAndWhatTheRunMaySave) {
    const AddGroupCase& c = GetParam();
    // Clears the store notice state left by an earlier case, so the UnreadableStore case can show
    // its notice.
    app::ResetStoreNotice();
    // Message boxes are recorded rather than shown, so they can be counted.
    ui::MessageBoxes::SetScripted(true);
    using Setup = AddGroupCase::Setup;
    const core::GroupRecord record = core::test::MakeRecord(core::test::IdFor(77), "shared");
    // The key's password is "pw" with every other byte zero; the same bytes answer the member
    // password prompt.
    core::PasswordBytes password{};
    password[0] = 'p';
    password[1] = 'w';
    engineUi.AnswerMemberPassword(core::IDOK, password);
    // A separate engine UI, so writing the key adds no calls to the one checked after the run.
    FakeEngineUi quiet;
    ASSERT_EQ(core::WriteMemberKeyToDesktop(quiet, record, core::kAuthorityMember, {}, {}, u"member.tam", password),
              core::kMemberKeyWritten);
    fs::path key = user.desktop() / "member.tam";
    if (c.setup == Setup::AlreadyHeld) {
        // The group is registered first, so the command finds it already held.
        ASSERT_EQ(core::AddGroup(record, {}), core::kGroupAppended);
    }
    if (c.setup == Setup::Broken) {
        // The key path now names a file with text that is not a member key.
        key = user.desktop() / "broken.tam";
        WriteFile(key, "not a member key");
    }
    if (c.setup == Setup::UnreadableStore) {
        // A store of 600 bytes of 'x', marked current, so the run tries to read it.
        WriteFile(user.dataHome() / "Kestrum" / "kestrum.gid", std::string(600, 'x'));
        application.GroupStoreState = core::kStoreCurrent;
    }
    // The expected count is this plus one when the case registers.
    const std::size_t before = core::CountUsedSlots();
    app::CKestrumCommandLineInfo& line = Paths({key});
    line.silent = c.setup == Setup::Silent ? 1 : 0;

    // RunAddGroup returns 0 in every case; the outcome shows only in messages, boxes and
    // commandDone.
    EXPECT_EQ(app::RunAddGroup(application, line), 0);

    EXPECT_EQ(engineUi.MessageIds(), c.messages);
    EXPECT_EQ(ui::MessageBoxes::Records().size(), static_cast<std::size_t>(c.boxes));
    EXPECT_EQ(application.commandDone, c.commandDone);
    EXPECT_EQ(core::CountUsedSlots(), before + (c.registered ? 1 : 0));
    if (c.setup == Setup::Silent) {
        EXPECT_TRUE(engineUi.calls().empty()) << "a silent run asks nothing";
    }
}

// Only the silent run and the unreadable store set commandDone to 1, and neither shows an engine
// message; the unreadable store shows one box.
INSTANTIATE_TEST_SUITE_P(
    Keys, AddGroupCommandTest,
    ::testing::Values(AddGroupCase{"Registered", AddGroupCase::Setup::Fresh, {180}, 0, 0, true},
                      AddGroupCase{"SilentRunRegistersNothing", AddGroupCase::Setup::Silent, {}, 0, 1, false},
                      AddGroupCase{"GroupAlreadyHeld", AddGroupCase::Setup::AlreadyHeld, {0}, 0, 0, false},
                      AddGroupCase{"NoMemberKey", AddGroupCase::Setup::Broken, {256}, 0, 0, false},
                      AddGroupCase{"StoreCannotBeRead", AddGroupCase::Setup::UnreadableStore, {}, 1, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemCommandTest, AddGroupWithoutAPathEndsAtOnce) {
    // An empty command line: commandDone 1 and no engine call.
    EXPECT_EQ(app::RunAddGroup(application, commandLine), 0);
    EXPECT_EQ(application.commandDone, 1);
    EXPECT_TRUE(engineUi.calls().empty());
}

} // namespace
} // namespace kestrum::test
