// The login gate in all its forms against every state of kestrum_target and every loginMode: whether
// Kestrum logs in itself, whether it asks the target window for its held password, whether the command
// runs, and that a command which does not run never lets the key store be saved.
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

#include "app/login_gate/login_gate.h"
#include "app/login_gate/store_notice.h"
#include "core/groups/group_store.h"
#include "core/groups/group_table.h"
#include "core/login/login_password.h"
#include "platform/fault_injection.h"
#include "platform/named_mutex.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/core/groups/test_records.h"
#include "tests/ui/login/fake_target_link.h"
#include "tests/ui/login/login_test_fixture.h"
#include "tests/ui/login/modal_driver.h"
#include "tests/ui/window_bus/peer_process.h"
#include "ui/login/login_ctrl.h"
#include "ui/message_boxes.h"

namespace kestrum::test {
namespace {

using app::LoginGateForm;

// The fixture user's password, converted once so it can be typed into the login edit.
const QString kRight = QString::fromStdU16String(kRightPassword);

// NotRunning has neither the target mutex nor a window. MutexOnly has the mutex but no window.
// Hidden has a window that is not visible. The three Visible states differ only in how the window
// answers the held-password query.
enum class Target { NotRunning, MutexOnly, Hidden, VisibleAgrees, VisibleDiffers, VisibleSilent };

// ownLogin means Kestrum's own login dialog (template 165) was seen, query means QueryHeldPassword
// was sent, and runs means the gate let the command go on.
struct Expect {
    bool ownLogin;
    bool query;
    bool runs;
};

struct GateRow {
    const char* name;
    LoginGateForm form;
    Target target;
    Expect everyTime; // loginMode 1
    Expect skip;      // loginMode absent, 2 or 3
};

// The recurring shapes of an expected outcome, named so the table below stays readable.
constexpr Expect kLoginRuns{true, false, true};
constexpr Expect kQueryRuns{false, true, true};
constexpr Expect kQueryEnds{false, true, false};
constexpr Expect kEnds{false, false, false};
constexpr Expect kRuns{false, false, true};

// In mode 1 every row except those of kQueryOnly logs in itself and runs, and kQueryOnly just
// runs. In the other modes a visible target is queried, and only its agreeing answer lets the
// command run. A hidden target makes kItem and kAddGroup both log in and query. kMenu ends
// whenever no visible target is there.
const GateRow kRows[] = {
    {"ItemNotRunning", LoginGateForm::kItem, Target::NotRunning, kLoginRuns, kLoginRuns},
    {"ItemMutexOnly", LoginGateForm::kItem, Target::MutexOnly, kLoginRuns, kLoginRuns},
    {"ItemHidden", LoginGateForm::kItem, Target::Hidden, kLoginRuns, {true, true, true}},
    {"ItemAgrees", LoginGateForm::kItem, Target::VisibleAgrees, kLoginRuns, kQueryRuns},
    {"ItemDiffers", LoginGateForm::kItem, Target::VisibleDiffers, kLoginRuns, kQueryEnds},
    {"ItemSilent", LoginGateForm::kItem, Target::VisibleSilent, kLoginRuns, kQueryEnds},
    {"AddGroupNotRunning", LoginGateForm::kAddGroup, Target::NotRunning, kLoginRuns, kLoginRuns},
    {"AddGroupMutexOnly", LoginGateForm::kAddGroup, Target::MutexOnly, kLoginRuns, kLoginRuns},
    {"AddGroupHidden", LoginGateForm::kAddGroup, Target::Hidden, kLoginRuns, {true, true, true}},
    {"AddGroupAgrees", LoginGateForm::kAddGroup, Target::VisibleAgrees, kLoginRuns, kQueryRuns},
    {"AddGroupDiffers", LoginGateForm::kAddGroup, Target::VisibleDiffers, kLoginRuns, kQueryEnds},
    {"AddGroupSilent", LoginGateForm::kAddGroup, Target::VisibleSilent, kLoginRuns, kQueryEnds},
    {"MenuNotRunning", LoginGateForm::kMenu, Target::NotRunning, kLoginRuns, kEnds},
    {"MenuMutexOnly", LoginGateForm::kMenu, Target::MutexOnly, kLoginRuns, kEnds},
    {"MenuHidden", LoginGateForm::kMenu, Target::Hidden, kLoginRuns, kEnds},
    {"MenuAgrees", LoginGateForm::kMenu, Target::VisibleAgrees, kLoginRuns, kQueryRuns},
    {"MenuDiffers", LoginGateForm::kMenu, Target::VisibleDiffers, kLoginRuns, kQueryEnds},
    {"MenuSilent", LoginGateForm::kMenu, Target::VisibleSilent, kLoginRuns, kQueryEnds},
    {"QueryOnlyNotRunning", LoginGateForm::kQueryOnly, Target::NotRunning, kRuns, kRuns},
    {"QueryOnlyMutexOnly", LoginGateForm::kQueryOnly, Target::MutexOnly, kRuns, kRuns},
    {"QueryOnlyHidden", LoginGateForm::kQueryOnly, Target::Hidden, kRuns, kQueryRuns},
    {"QueryOnlyAgrees", LoginGateForm::kQueryOnly, Target::VisibleAgrees, kRuns, kQueryRuns},
    {"QueryOnlyDiffers", LoginGateForm::kQueryOnly, Target::VisibleDiffers, kRuns, kQueryEnds},
    {"QueryOnlySilent", LoginGateForm::kQueryOnly, Target::VisibleSilent, kRuns, kQueryEnds},
};

// Lets gtest print a row by its name in failure messages.
void PrintTo(const GateRow& row, std::ostream* os) {
    *os << row.name;
}

// Writes the value under Settings, or removes it for the "absent" case. The delete result is
// ignored because an absent value is the state wanted either way.
void SetLoginMode(std::optional<int> mode) {
    if (mode) {
        EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"loginMode", *mode));
    } else {
        // There may be no value to delete.
        (void)platform::DeleteValue(platform::ProfileSectionKey(u"Settings"), u"loginMode");
    }
}

// Sets up only the fake link. The target mutex, where one is needed, is created by the test
// itself. A differing target answers 1, a silent one gives no answer, and every other state
// answers 0.
void Arrange(Target target, FakeTargetLink& link) {
    link.hasWindow = target != Target::NotRunning && target != Target::MutexOnly;
    link.visible = target != Target::Hidden;
    link.heldPasswordAnswer = target == Target::VisibleDiffers  ? std::optional<qint64>(1)
                              : target == Target::VisibleSilent ? std::nullopt
                                                                : std::optional<qint64>(0);
}

// True when any message sent through the link was the held-password query.
bool Queried(const FakeTargetLink& link) {
    for (const ui::KestrumMsgCode code : link.sent) {
        if (code == ui::KestrumMsgCode::QueryHeldPassword) {
            return true;
        }
    }
    return false;
}

// The gate writes into commandDone and groupStoreState through the context, and the tests read its
// effect back from these fields.
class GateTest : public LoginTest {
protected:
    // A user whose store is of the current form: start-up left it to the gate.
    void MakeCurrentStoreUser() {
        // Resets the table, the store notice and both fields, so each pass of a loop starts from
        // the same state.
        MakeUser();
        core::ClearGroupTable();
        app::ResetStoreNotice();
        commandDone = 0;
        groupStoreState = core::kStoreCurrent;
    }

    // isTargetAbsent is left empty unless a test supplies one. The link may be the fake or, as in
    // the peer test, left out.
    app::LoginGateContext Context(ui::CLoginCtrl& login, FakeTargetLink* link,
                                  std::function<int()> isTargetAbsent = {}) {
        return app::LoginGateContext{commandDone, groupStoreState, login, std::move(isTargetAbsent), link};
    }

    int commandDone = 0;
    int groupStoreState = core::kStoreCurrent;
};

class GateMatrix : public GateTest, public ::testing::WithParamInterface<GateRow> {};

// Each row is run under four loginMode settings: mode 1 checks everyTime and the rest check skip.
// The user's single group is expected to be loaded only when the command goes on, so the slot
// count is 1 or 0.
TEST_P(GateMatrix, OwnLoginQueryAndRun) {
    const GateRow& row = GetParam();
    const std::optional<int> modes[] = {1, std::nullopt, 2, 3};
    for (const std::optional<int>& mode : modes) {
        SCOPED_TRACE(mode ? "loginMode " + std::to_string(*mode) : std::string("loginMode absent"));
        const Expect& expect = mode == 1 ? row.everyTime : row.skip;
        MakeCurrentStoreUser();
        SetLoginMode(mode);
        FakeTargetLink link;
        Arrange(row.target, link);
        // The target counts as running in every state except NotRunning, and that decides whether
        // its mutex or absent-callback reports it present.
        const bool runs = row.target != Target::NotRunning;
        // /addgrp asks the application object; the other forms probe KESTRUM_TARGET themselves.
        platform::NamedMutex targetMutex;
        std::function<int()> isTargetAbsent;
        if (row.form == LoginGateForm::kAddGroup) {
            isTargetAbsent = [runs] { return runs ? 0 : 1; };
        } else if (runs) {
            // The mutex is held by this pass and released when it leaves scope, so the next mode
            // starts without a target. kCreated confirms that no other holder already had it.
            ASSERT_EQ(targetMutex.Create(u"KESTRUM_TARGET", true), platform::MutexCreateResult::kCreated);
        }
        ui::CLoginCtrl login(ui::KestrumLoginPolicy(&link));
        app::LoginGateContext context = Context(login, &link, isTargetAbsent);
        ModalDriver driver;
        // The right password is queued only when Kestrum's own login is expected, so an unexpected
        // dialog shows up in seenTemplates.
        if (expect.ownLogin) {
            driver.Then(Enter(kEdit, kRight));
        }

        const int result = app::LoginGate(context, row.form);

        EXPECT_EQ(driver.seenTemplates(), expect.ownLogin ? std::vector<int>{165} : std::vector<int>{});
        EXPECT_EQ(Queried(link), expect.query);
        EXPECT_EQ(result, expect.runs ? app::kGateGoesOn : app::kGateEndsCommand);
        EXPECT_EQ(commandDone, expect.runs ? 0 : 1);
        EXPECT_EQ(core::CountUsedSlots(), expect.runs ? 1u : 0u);
        // A menu command that stands on a drop target that is not there, or hidden, says so.
        const bool menuForm = row.form == LoginGateForm::kMenu || row.form == LoginGateForm::kConf;
        const bool noShownTarget =
            row.target == Target::NotRunning || row.target == Target::MutexOnly || row.target == Target::Hidden;
        EXPECT_EQ(MessageTexts(),
                  menuForm && noShownTarget && mode != 1 ? std::vector<QString>{Text(530)} : std::vector<QString>{});
        // The records are cleared and scripting is turned back on, so the next mode's message
        // check starts empty.
        ui::MessageBoxes::Reset();
        ui::MessageBoxes::SetScripted(true);
    }
}

// Each instance is named by its row, so a failure names the form and target state.
INSTANTIATE_TEST_SUITE_P(AllForms, GateMatrix, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<GateRow>& info) { return std::string(info.param.name); });

// The first entry is wrong and the second right. The password that passed is stored as the updated
// password and announced with one AdoptUpdatedPassword broadcast.
TEST_F(GateTest, ConfInEveryTimeModeOffersThePasswordThatPassed) {
    MakeCurrentStoreUser();
    SetLoginMode(1);
    FakeTargetLink link;
    ui::CLoginCtrl login(ui::KestrumLoginPolicy(&link));
    app::LoginGateContext context = Context(login, &link);
    ModalDriver driver;
    driver.Then(Enter(kEdit, QStringLiteral("wrong"))).Then(Enter(kEdit, kRight));

    EXPECT_EQ(app::LoginGate(context, LoginGateForm::kConf), app::kGateGoesOn);
    EXPECT_EQ(LoginValue(core::kLoginValueUpdatedPassword), kRightPassword);
    EXPECT_EQ(link.broadcast, std::vector<ui::KestrumMsgCode>{ui::KestrumMsgCode::AdoptUpdatedPassword});
    EXPECT_EQ(core::CountUsedSlots(), 1u);
}

// Under mode 2 an agreeing visible target lets kConf go on without a login, so no updated password
// is stored and nothing is broadcast.
TEST_F(GateTest, ConfInSkipModeOffersNothing) {
    MakeCurrentStoreUser();
    SetLoginMode(2);
    FakeTargetLink link;
    Arrange(Target::VisibleAgrees, link);
    platform::NamedMutex targetMutex;
    ASSERT_EQ(targetMutex.Create(u"KESTRUM_TARGET", true), platform::MutexCreateResult::kCreated);
    ui::CLoginCtrl login(ui::KestrumLoginPolicy(&link));
    app::LoginGateContext context = Context(login, &link);

    EXPECT_EQ(app::LoginGate(context, LoginGateForm::kConf), app::kGateGoesOn);
    EXPECT_FALSE(LoginValueExists(core::kLoginValueUpdatedPassword));
    EXPECT_TRUE(link.broadcast.empty());
}

struct EndedLoginCase {
    const char* name;
    int storeState;
};

// Click(2) dismisses the login. Under every start state the command ends, commandDone becomes 1,
// and the store file keeps its exact bytes.
TEST_F(GateTest, ACancelledLoginLeavesTheStoreAsItWasAndNothingToSave) {
    const EndedLoginCase cases[] = {
        {"CurrentStore", core::kStoreCurrent},
        {"UnreadableStore", core::kStoreUnreadable},
        {"LegacyStoreLoadedAtStartUp", core::kStoreLegacyReady},
    };
    for (const EndedLoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCurrentStoreUser();
        groupStoreState = c.storeState;
        const std::string store = FileBytes(StorePath());
        FakeTargetLink link;
        ui::CLoginCtrl login(ui::KestrumLoginPolicy(&link));
        app::LoginGateContext context = Context(login, &link);
        ModalDriver driver;
        driver.Then(Click(2));

        EXPECT_EQ(app::LoginGate(context, LoginGateForm::kItem), app::kGateEndsCommand);
        EXPECT_EQ(commandDone, 1);
        EXPECT_EQ(FileBytes(StorePath()), store);
    }
}

// The drop target's hidden re-login holds the login: the command ends with a word rather than silently.
TEST_F(GateTest, ALoginOpenElsewhereEndsTheCommandAndSaysSo) {
    for (const LoginGateForm form : {LoginGateForm::kItem, LoginGateForm::kMenu, LoginGateForm::kAddGroup}) {
        SCOPED_TRACE(static_cast<int>(form));
        MakeCurrentStoreUser();
        SetLoginMode(1);
        const std::string store = FileBytes(StorePath());
        platform::NamedMutex otherLogin;
        ASSERT_EQ(otherLogin.Create(ui::kLoginMutexName, true), platform::MutexCreateResult::kCreated);
        FakeTargetLink link;
        ui::CLoginCtrl login(ui::KestrumLoginPolicy(&link));
        app::LoginGateContext context = Context(login, &link, [] { return 1; });
        ModalDriver driver;

        EXPECT_EQ(app::LoginGate(context, form), app::kGateEndsCommand);
        EXPECT_EQ(commandDone, 1);
        EXPECT_TRUE(driver.seenTemplates().empty());
        EXPECT_EQ(MessageTexts(), std::vector<QString>{Text(532)});
        EXPECT_EQ(ui::MessageBoxes::Records().at(0).caption, Text(214));
        EXPECT_EQ(FileBytes(StorePath()), store);
    }
}

// Ten wrong entries are followed by a new password typed twice. The gate goes on with no groups,
// removes both the store and its backup, and shows string 213. A group added afterwards then
// saves.
TEST_F(GateTest, AWipeInTheLoginLeavesACommandWhoseGroupsAreSavedAsANewStore) {
    // Start-up could read the store, or could not (it was locked under a password no longer stored).
    for (const int startState : {int{core::kStoreCurrent}, int{core::kStoreUnreadable}}) {
        SCOPED_TRACE(startState);
        MakeCurrentStoreUser();
        groupStoreState = startState;
        SetLoginMode(1);
        FakeTargetLink link;
        ui::CLoginCtrl login(ui::KestrumLoginPolicy(&link));
        app::LoginGateContext context = Context(login, &link);
        ModalDriver driver;
        for (int entry = 0; entry < 10; ++entry) {
            driver.Then(Enter(kEdit, QStringLiteral("wrong")));
        }
        driver.Then(EnterTwice(kEdit, QStringLiteral("new"), kRepeatEdit, QStringLiteral("new")));

        EXPECT_EQ(app::LoginGate(context, LoginGateForm::kItem), app::kGateGoesOn);
        EXPECT_EQ(commandDone, 0);
        EXPECT_EQ(core::CountUsedSlots(), 0u);
        EXPECT_FALSE(std::filesystem::exists(StorePath()));
        EXPECT_FALSE(std::filesystem::exists(BackupPath()));
        EXPECT_TRUE(app::GroupChangesWillBeSaved(commandDone));
        EXPECT_EQ(MessageTexts(), std::vector<QString>{Text(213)});

        ASSERT_EQ(core::TryAddGroup(core::test::MakeRecord("first of the new password")), core::kGroupAppended);
        EXPECT_EQ(core::SaveGroupStore(), core::kStoreSaved);
    }
}

// The Login settings are deleted, so the password entered twice either matches the store or starts
// a new one. A matching password brings the one group back with no message. Any other password
// leaves no groups and one message. Either way a new group saves.
TEST_F(GateTest, SettingsLostBeforeStartUpGiveTheGroupsBackWithTheirPasswordAndElseStartANewStore) {
    struct Case {
        const char* name;
        QString password;
        std::size_t groups;
        std::size_t messages;
    } const cases[] = {
        {"TheStoresPassword", QString::fromStdU16String(kRightPassword), 1, 0},
        {"AnotherPassword", QStringLiteral("another"), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCurrentStoreUser();
        ASSERT_EQ(platform::DeleteKeyTree(platform::ProfileSectionKey(u"Login")), platform::RegistryResult::kSuccess);
        // Without a password start-up could not read the store.
        groupStoreState = core::kStoreUnreadable;
        FakeTargetLink link;
        ui::CLoginCtrl login(ui::KestrumLoginPolicy(&link));
        app::LoginGateContext context = Context(login, &link);
        ModalDriver driver;
        driver.Then(EnterTwice(kEdit, c.password, kRepeatEdit, c.password));

        EXPECT_EQ(app::LoginGate(context, LoginGateForm::kItem), app::kGateGoesOn);
        EXPECT_EQ(commandDone, 0);
        EXPECT_EQ(core::CountUsedSlots(), c.groups);
        EXPECT_EQ(MessageTexts().size(), c.messages);
        EXPECT_TRUE(app::GroupChangesWillBeSaved(commandDone));
        ASSERT_EQ(core::TryAddGroup(core::test::MakeRecord("made after the login")), core::kGroupAppended);
        EXPECT_EQ(core::SaveGroupStore(), core::kStoreSaved);
    }
}

// The read fault is active only inside the inner block, around the gate call. The command ends
// before any dialog opens or any message is sent to the link. The single message names the
// registry hive path.
TEST_F(GateTest, SettingsThatCannotBeReadEndTheCommandWithTheirNameBeforeAnyLoginOrQuery) {
    for (const LoginGateForm form : {LoginGateForm::kItem, LoginGateForm::kMenu, LoginGateForm::kQueryOnly}) {
        SCOPED_TRACE(static_cast<int>(form));
        MakeCurrentStoreUser();
        const std::string store = FileBytes(StorePath());
        FakeTargetLink link;
        Arrange(Target::VisibleAgrees, link);
        ui::CLoginCtrl login(ui::KestrumLoginPolicy(&link));
        app::LoginGateContext context = Context(login, &link, [] { return 0; });
        ModalDriver driver;
        int result = app::kGateGoesOn;
        {
            platform::ScopedFault unreadable(platform::FaultPoint::RegistryRead, 0);
            result = app::LoginGate(context, form);
        }

        EXPECT_EQ(result, app::kGateEndsCommand);
        EXPECT_EQ(commandDone, 1);
        EXPECT_TRUE(driver.seenTemplates().empty());
        EXPECT_TRUE(link.sent.empty());
        const std::vector<QString> shown = MessageTexts();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].contains(QString::fromStdU16String(platform::RegistryHivePath())));
        EXPECT_EQ(FileBytes(StorePath()), store);
    }
}

// The stored password is changed to "other", so the store written under the right password cannot
// be read. The gate goes on, but commandDone is 1 and no group is loaded. A later save check says
// no without adding a second notice.
TEST_F(GateTest, AStoreThatCannotBeReadAtTheGateIsNamedOnceAndNothingIsSaved) {
    MakeCurrentStoreUser();
    SetLoginMode(1);
    // The store was locked under another password than the one the user now logs in with.
    ASSERT_EQ(core::WriteLoginPassword(u"other"), core::kPasswordWritten);
    const std::string store = FileBytes(StorePath());
    FakeTargetLink link;
    ui::CLoginCtrl login(ui::KestrumLoginPolicy(&link));
    app::LoginGateContext context = Context(login, &link);
    ModalDriver driver;
    driver.Then(Enter(kEdit, QStringLiteral("other")));

    EXPECT_EQ(app::LoginGate(context, LoginGateForm::kItem), app::kGateGoesOn);
    EXPECT_EQ(commandDone, 1);
    EXPECT_EQ(core::CountUsedSlots(), 0u);
    const std::vector<QString> shown = MessageTexts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains(QString::fromStdString(StorePath().string()))) << shown[0].toStdString();
    // A command that asks before it claims a change is told no, without a second notice.
    EXPECT_FALSE(app::GroupChangesWillBeSaved(commandDone));
    EXPECT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(FileBytes(StorePath()), store);
}

struct PeerCase {
    const char* name;
    QString answer;
    bool runs;
};

// A separate process holds the KESTRUM_TARGET mutex and a visible window with the given answer.
// The login and context use the default policy and no fake link, so the query travels over the
// real window bus. The logged codes are checked only when the peer was started with an answer.
TEST_F(GateTest, ARealTargetPeerOnTheBusIsAskedAndOnlyItsAnswerZeroLetsTheCommandRun) {
    const PeerCase cases[] = {
        {"Agrees", QStringLiteral("0"), true},
        {"Differs", QStringLiteral("1"), false},
        {"NoHandler", QStringLiteral("none"), false},
    };
    for (const PeerCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeCurrentStoreUser();
        SetLoginMode(2);
        PeerProcess peer(user.root() / (std::string(c.name) + ".log"),
                         {QStringLiteral("--mutex"), QStringLiteral("KESTRUM_TARGET"), QStringLiteral("--window"),
                          QStringLiteral("Target"), QStringLiteral("--class"), QStringLiteral("KestrumTarget"),
                          QStringLiteral("--answer"), c.answer});
        ASSERT_TRUE(peer.WaitReady());
        ui::CLoginCtrl login;
        app::LoginGateContext context{commandDone, groupStoreState, login};
        ModalDriver driver;

        EXPECT_EQ(app::LoginGate(context, LoginGateForm::kItem), c.runs ? app::kGateGoesOn : app::kGateEndsCommand);
        EXPECT_TRUE(driver.seen().empty());
        EXPECT_EQ(commandDone, c.runs ? 0 : 1);
        if (c.answer != QStringLiteral("none")) {
            EXPECT_EQ(peer.Codes(QStringLiteral("Target")), QList<quint32>{7});
        }
    }
}

// Maps every command code from 0 to 19 to its gate form; nullopt marks commands that pass no gate.
TEST(GateFormTest, EachGatedCommandHasItsForm) {
    const std::pair<int, std::optional<LoginGateForm>> table[] = {
        {0, std::nullopt},
        {1, LoginGateForm::kItem},
        {2, LoginGateForm::kMenu},
        {3, LoginGateForm::kMenu},
        {4, LoginGateForm::kMenu},
        {5, LoginGateForm::kConf},
        {6, LoginGateForm::kItem},
        {7, LoginGateForm::kItem},
        {8, std::nullopt},
        {9, std::nullopt},
        {10, LoginGateForm::kAddGroup},
        {11, std::nullopt},
        {12, std::nullopt},
        {13, LoginGateForm::kQueryOnly},
        {14, LoginGateForm::kItem},
        {15, LoginGateForm::kItem},
        {16, LoginGateForm::kItem},
        {17, std::nullopt},
        {18, LoginGateForm::kMenu},
        {19, std::nullopt},
    };
    for (const auto& [code, form] : table) {
        EXPECT_EQ(app::GateFormOfCommand(code), form) << code;
    }
}

} // namespace
} // namespace kestrum::test
