// The dialogs on their own: when OK may be pressed, the 32-character edits, and the password dialog's
// refusals and the way it stores a new password with and without kestrum_target's window.
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>

#include "core/login/login_password.h"
#include "platform/code_page.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/ui/login/fake_target_link.h"
#include "tests/ui/login/login_test_fixture.h"
#include "tests/ui/login/modal_driver.h"
#include "tests/ui/window_bus/peer_process.h"
#include "ui/login/login_ctrl.h"
#include "ui/login/login_ctrl_dlg.h"
#include "ui/login/login_last_one_dlg.h"
#include "ui/login/login_strings.h"
#include "ui/login/pswd_reset_dlg.h"
#include "ui/message_boxes.h"

namespace kestrum::test {
namespace {

// Controls are found by their id used as the object name; this gives null when no edit has that
// id.
QLineEdit* Edit(QWidget& window, int id) {
    return window.findChild<QLineEdit*>(QString::number(id));
}

struct OkRuleCase {
    const char* name;
    std::function<std::unique_ptr<ui::KestrumDialog>(const ui::LoginPolicy&)> make;
    std::vector<int> edits;
};

// Each dialog is listed with the edits that must all be filled before OK enables; the password
// dialog needs both the entry and its repeat.
const OkRuleCase kOkRules[] = {
    {"Login", [](const ui::LoginPolicy& p) { return std::make_unique<ui::CLoginCtrlDlg>(p); }, {kEdit}},
    {"LastTry", [](const ui::LoginPolicy& p) { return std::make_unique<ui::CLoginLastOneDlg>(p); }, {kEdit}},
    {"Password", [](const ui::LoginPolicy& p) { return std::make_unique<ui::CPswdResetDlg>(p); }, {kEdit, kRepeatEdit}},
};

TEST_F(LoginTest, OkNeedsEveryEditFilledAndTheEditsTakeAtMost32Characters) {
    FakeTargetLink target;
    const ui::LoginPolicy policy = ui::KestrumLoginPolicy(&target);
    for (const OkRuleCase& c : kOkRules) {
        SCOPED_TRACE(c.name);
        auto dialog = c.make(policy);
        RunWith(*dialog, [&](ui::KestrumDialog& d) {
            QWidget* ok = d.control(1);
            EXPECT_FALSE(ok->isEnabled());
            for (std::size_t i = 0; i < c.edits.size(); ++i) {
                // 36 characters are typed, so the length check that follows shows the edit stops
                // at 32.
                QTest::keyClicks(Edit(d, c.edits[i]), QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"));
                EXPECT_EQ(Edit(d, c.edits[i])->text().size(), 32);
                EXPECT_EQ(Edit(d, c.edits[i])->echoMode(), QLineEdit::Password);
                // OK enables only once the case's last edit is filled. For the password dialog it
                // stays disabled after the first edit and enables after the second.
                EXPECT_EQ(ok->isEnabled(), i + 1 == c.edits.size());
            }
            // Emptying the first edit disables OK again.
            Edit(d, c.edits.front())->clear();
            EXPECT_FALSE(ok->isEnabled());
            d.done(kHangGuard);
        });
    }
}

struct RefusalCase {
    const char* name;
    unsigned codePage;
    QString first;
    QString second;
    int message;
};

QString Repeat(char16_t c, int count) {
    return QString(count, QChar(c));
}

// Entries that differ only in the case of one letter give message 215. Thirty-two single-byte
// characters in code page 1252, or sixteen two-byte characters in 932 (32 bytes), are unstorable.
// A character outside code page 932 is unstorable too. The fitting cases below show that 31 bytes
// are taken.
const RefusalCase kRefusals[] = {
    {"EntriesDiffer", 1252, QStringLiteral("secret"), QStringLiteral("secreT"), 215},
    {"ThirtyTwoBytes", 1252, Repeat(u'a', 32), Repeat(u'a', 32), ui::kUnstorablePasswordString},
    {"SixteenDoubleByteCharacters", 932, Repeat(u'\u3042', 16), Repeat(u'\u3042', 16), ui::kUnstorablePasswordString},
    {"NotInTheCodePage", 932, QStringLiteral("pass\u20ac"), QStringLiteral("pass\u20ac"),
     ui::kUnstorablePasswordString},
};

TEST_F(LoginTest, ThePasswordDialogRefusesWhatCannotBeStoredAndStaysOpen) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.name);
        MakeUser();
        // Both code pages are set for the case: 932 and 932 for the Japanese cases, otherwise the
        // case's page and 437.
        platform::ScopedCodePages pages(c.codePage, c.codePage == 932 ? 932 : 437);
        FakeTargetLink target;
        const ui::LoginPolicy policy = ui::KestrumLoginPolicy(&target);
        ui::CPswdResetDlg dialog(policy);
        const int result = RunWith(dialog, [&](ui::KestrumDialog& d) {
            // The step is called directly on the open dialog that RunWith hands over, not queued
            // on a driver.
            EnterTwice(kEdit, c.first, kRepeatEdit, c.second)(d);
            // After OK the dialog must still be open with the first entry kept, so the box came
            // from a refusal and not from a close.
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(Edit(d, kEdit)->text(), c.first);
            // Cancel (2) ends the dialog, which gives the result checked below.
            ClickControl(d, 2);
        });
        EXPECT_EQ(result, 2);
        EXPECT_EQ(dialog.loginResult(), ui::kLoginCancelled);
        // Exactly one box, and it shows the case's text.
        ASSERT_EQ(MessageTexts(), std::vector<QString>{Text(c.message)});
        EXPECT_TRUE(ui::MessageBoxes::Records().front().owned);
        EXPECT_EQ(ui::MessageBoxes::Records().front().caption, Text(214));
        // The old password still verifies, so a refusal writes nothing.
        EXPECT_EQ(core::VerifyLoginPassword(kRightPassword), core::kPasswordMatches);
    }
}

TEST_F(LoginTest, ThePasswordDialogTakesTheLongestPasswordsTheStoredFormHolds) {
    const RefusalCase fits[] = {
        {"ThirtyOneBytes", 1252, Repeat(u'a', 31), Repeat(u'a', 31), 0},
        {"FifteenDoubleByteCharacters", 932, Repeat(u'\u3042', 15), Repeat(u'\u3042', 15), 0},
    };
    for (const RefusalCase& c : fits) {
        SCOPED_TRACE(c.name);
        MakeUser();
        platform::ScopedCodePages pages(c.codePage, c.codePage == 932 ? 932 : 437);
        FakeTargetLink target;
        // RunPasswordDialog runs the dialog modally. The driver, built before that call, types
        // both entries and presses OK in a single step.
        ui::CLoginCtrl login(ui::KestrumLoginPolicy(&target));
        ModalDriver driver;
        driver.Then(EnterTwice(kEdit, c.first, kRepeatEdit, c.second));
        EXPECT_EQ(login.RunPasswordDialog(), ui::kLoginNewPasswordSet);
        EXPECT_TRUE(MessageTexts().empty());
        // The longest text that fits is now the password.
        EXPECT_EQ(core::VerifyLoginPassword(c.first.toStdU16String()), core::kPasswordMatches);
    }
}

struct StoreCase {
    const char* name;
    bool validPassword; // a readable pw before the dialog
    bool window;        // kestrum_target's window exists
    bool commits;       // it commits NewPw on code 5
    int expected;       // the dialog's login result
    bool pwIsNew;
    bool newPwWritten;
    bool code5Sent;
};

// The fresh password is in force when no readable password exists or no target window exists. With
// both, the dialog writes NewPw and sends code 5. The password is then new only if the fake
// target's commit hook copies NewPw into pw; otherwise the dialog is cancelled.
const StoreCase kStores[] = {
    {"NoPasswordNoWindow", false, false, false, ui::kLoginNewPasswordSet, true, false, false},
    {"NoPasswordWithWindow", false, true, false, ui::kLoginNewPasswordSet, true, false, false},
    {"PasswordNoWindow", true, false, false, ui::kLoginNewPasswordSet, true, false, false},
    {"PasswordWindowCommits", true, true, true, ui::kLoginNewPasswordSet, true, true, true},
    {"PasswordWindowDoesNotCommit", true, true, false, ui::kLoginCancelled, false, true, true},
};

TEST_F(LoginTest, ThePasswordDialogLeavesANewPasswordToTheTargetWindowOnlyWhileAPasswordIsInForce) {
    const QString fresh = QStringLiteral("new one");
    for (const StoreCase& c : kStores) {
        SCOPED_TRACE(c.name);
        MakeUser();
        if (!c.validPassword) {
            // There may be no key to delete.
            (void)platform::DeleteKeyTree(platform::ProfileSectionKey(u"Login"));
        }
        FakeTargetLink target;
        target.hasWindow = c.window;
        target.visible = true;
        if (c.commits) {
            // The fake target commits the way the field comment describes: when code 5 comes, it
            // writes the NewPw value as the password.
            target.onCommitNewPassword = [] {
                EXPECT_EQ(core::WriteLoginPassword(LoginValue(core::kLoginValueNewPassword)), core::kPasswordWritten);
            };
        }
        ui::CLoginCtrl login(ui::KestrumLoginPolicy(&target));
        ModalDriver driver;
        driver.Then(EnterTwice(kEdit, fresh, kRepeatEdit, fresh));
        // Without a commit the dialog stays open after OK and shows a box, so a second step
        // cancels it.
        if (c.expected == ui::kLoginCancelled) {
            driver.Then([](QWidget& w) {
                EXPECT_TRUE(w.isVisible());
                ClickControl(w, 2);
            });
        }

        EXPECT_EQ(login.RunPasswordDialog(), c.expected);
        EXPECT_EQ(core::VerifyLoginPassword(fresh.toStdU16String()) == core::kPasswordMatches, c.pwIsNew);
        EXPECT_EQ(LoginValueExists(core::kLoginValueNewPassword), c.newPwWritten);
        // Only the last code sent counts, so codes sent before it do not change the result.
        const bool code5 = !target.sent.empty() && target.sent.back() == ui::KestrumMsgCode::CommitNewPassword;
        EXPECT_EQ(code5, c.code5Sent);
        // A box shows only in the cancelled case.
        EXPECT_EQ(MessageTexts().empty(), c.expected != ui::kLoginCancelled);
        if (c.expected == ui::kLoginCancelled) {
            EXPECT_EQ(MessageTexts(), std::vector<QString>{Text(216)});
            EXPECT_EQ(core::VerifyLoginPassword(kRightPassword), core::kPasswordMatches);
        }
    }
}

TEST_F(LoginTest, WithTheTargetPeerOnTheBusTheNewPasswordWaitsInNewPwAndCodeFiveReachesIt) {
    MakeUser();
    // A peer process holds a window named Target with the class KestrumTarget and logs the codes
    // it receives.
    PeerProcess peer(user.root() / "peer.log", {QStringLiteral("--window"), QStringLiteral("Target"),
                                                QStringLiteral("--class"), QStringLiteral("KestrumTarget")});
    ASSERT_TRUE(peer.WaitReady());
    // No FakeTargetLink is given here, so the only target window is the peer's.
    ui::CLoginCtrl login;
    ModalDriver driver;
    const QString fresh = QStringLiteral("new one");
    driver.Then(EnterTwice(kEdit, fresh, kRepeatEdit, fresh)).Then(Click(2));

    // The peer does not commit NewPw as kestrum_target would, so pw stays and the dialog says so.
    EXPECT_EQ(login.RunPasswordDialog(), ui::kLoginCancelled);
    // NewPw still holds the fresh text, which the peer never committed.
    EXPECT_EQ(LoginValue(core::kLoginValueNewPassword), fresh.toStdU16String());
    EXPECT_EQ(core::VerifyLoginPassword(kRightPassword), core::kPasswordMatches);
    // Code 5 reached the peer's Target window exactly once.
    EXPECT_EQ(peer.Codes(QStringLiteral("Target")), QList<quint32>{5});
    EXPECT_EQ(MessageTexts(), std::vector<QString>{Text(216)});
}

TEST_F(LoginTest, WithoutATargetWindowOnTheBusThePasswordDialogWritesPw) {
    MakeUser();
    // The peer's window has another name and no class, so there is no target window for the dialog
    // to find.
    PeerProcess peer(user.root() / "peer.log", {QStringLiteral("--window"), QStringLiteral("Other")});
    ASSERT_TRUE(peer.WaitReady());
    ui::CLoginCtrl login;
    ModalDriver driver;
    const QString fresh = QStringLiteral("new one");
    driver.Then(EnterTwice(kEdit, fresh, kRepeatEdit, fresh));

    EXPECT_EQ(login.RunPasswordDialog(), ui::kLoginNewPasswordSet);
    EXPECT_EQ(core::VerifyLoginPassword(fresh.toStdU16String()), core::kPasswordMatches);
    // No NewPw value is left and the peer got no code, so the password was written directly.
    EXPECT_FALSE(LoginValueExists(core::kLoginValueNewPassword));
    EXPECT_TRUE(peer.Codes(QStringLiteral("Other")).isEmpty());
}

} // namespace
} // namespace kestrum::test
