// The drop target's login: the same sequence as Kestrum's on templates 139-141, a password dialog that
// writes pw itself, wrong entries counted over all logins of one controller, and the held-password check.
#include <QLineEdit>

#include "core/login/login_password.h"
#include "droptarget/login/held_password.h"
#include "droptarget/login/target_login_ctrl.h"
#include "platform/named_mutex.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/ui/login/login_test_fixture.h"
#include "tests/ui/login/modal_driver.h"
#include "ui/login/login_ctrl.h"
#include "ui/login/login_result.h"

namespace kestrum::test {
namespace {

// Control ids of the password edit and its repeat edit in the target's login dialogs.
constexpr int kTargetEdit = 1001;
constexpr int kTargetRepeatEdit = 1007;
const QString kRight = QString::fromStdU16String(kRightPassword);
// A wrong entry: the held-password test below expects "Right" to differ from the stored password.
const QString kWrong = QStringLiteral("Right");

// With the pw value removed, the only dialog shown is template 141, where the new password is
// typed twice. The one message names a copy kept aside, the store no longer sits at its path, and
// the chosen password verifies through the core check.
TEST_F(LoginTest, TargetWithoutStoredPasswordSetsOneKestrumAcceptsAndMovesTheStoreItDoesNotOpenAside) {
    MakeUser();
    ASSERT_EQ(platform::DeleteValue(platform::ProfileSectionKey(u"Login"), u"pw"), platform::RegistryResult::kSuccess);
    target::CLoginCtrl login;
    ModalDriver driver;
    driver.Then(EnterTwice(kTargetEdit, QStringLiteral("chosen"), kTargetRepeatEdit, QStringLiteral("chosen")));

    EXPECT_EQ(login.RunLogin(), ui::kLoginNewPasswordSet);
    // seenTemplates lists each dialog template the driver met, in the order they opened.
    EXPECT_EQ(driver.seenTemplates(), std::vector<int>{141});
    const std::vector<QString> shown = MessageTexts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("kestrum-kept-"))) << shown[0].toStdString();
    EXPECT_FALSE(std::filesystem::exists(StorePath()));
    EXPECT_EQ(login.typedText(), u"chosen");
    EXPECT_EQ(core::VerifyLoginPassword(u"chosen"), core::kPasswordMatches);
    EXPECT_FALSE(login.loginActive());
}

TEST_F(LoginTest, TargetAcceptsKestrumsPasswordAndIsActiveOnlyWhileItsDialogIsOpen) {
    MakeUser();
    target::CLoginCtrl login;
    bool activeInside = false;
    ModalDriver driver;
    // This step runs while the modal dialog is open, so loginActive is sampled inside it and
    // checked again after RunLogin returns.
    driver.Then([&](QWidget& window) {
        activeInside = login.loginActive();
        Enter(kTargetEdit, kRight)(window);
    });
    EXPECT_EQ(login.RunLogin(), ui::kLoginPasswordRight);
    EXPECT_EQ(driver.seenTemplates(), std::vector<int>{139});
    EXPECT_TRUE(activeInside);
    EXPECT_FALSE(login.loginActive());
    EXPECT_EQ(login.typedText(), kRightPassword);
}

// The first login takes eight wrong entries and is then cancelled with button 2. The second login
// runs on the same controller.
TEST_F(LoginTest, TargetCountsWrongEntriesOverItsReLogins) {
    MakeUser();
    target::CLoginCtrl login;
    {
        ModalDriver driver;
        for (int entry = 0; entry < 8; ++entry) {
            driver.Then(Enter(kTargetEdit, kWrong));
        }
        driver.Then(Click(2));
        EXPECT_EQ(login.RunLogin(), ui::kLoginCancelled);
        EXPECT_TRUE(login.typedText().empty());
    }
    ModalDriver driver;
    driver.Then(Enter(kTargetEdit, kWrong)).Then(Enter(kTargetEdit, kRight));
    EXPECT_EQ(login.RunLogin(), ui::kLoginPasswordRight);
    // In the second login, one wrong entry and then the right one show template 139 and then 140.
    EXPECT_EQ(driver.seenTemplates(), (std::vector<int>{139, 140}));

    // A fresh controller starts counting again.
    target::CLoginCtrl fresh;
    EXPECT_EQ(fresh.wrongEntries(), 0);
}

TEST_F(LoginTest, TargetAndKestrumLoginsExcludeEachOther) {
    MakeUser();
    platform::NamedMutex other;
    // Holding the login mutex first makes RunLogin return kLoginAlreadyOpen. No driver step is
    // queued, so no dialog is answered.
    ASSERT_EQ(other.Create(ui::kLoginMutexName, true), platform::MutexCreateResult::kCreated);
    target::CLoginCtrl login;
    EXPECT_EQ(login.RunLogin(), ui::kLoginAlreadyOpen);
    EXPECT_FALSE(login.loginActive());
}

// Covers three cases: a stored password, an empty pw value, and no Login key at all.
TEST_F(LoginTest, HeldPasswordIsCheckedAgainstTheStoredOne) {
    MakeUser();
    EXPECT_EQ(target::VerifyHeldPassword(kRightPassword), target::kHeldPasswordIsStored);
    EXPECT_EQ(target::VerifyHeldPassword(u"Right"), target::kHeldPasswordDiffers);
    EXPECT_EQ(target::VerifyHeldPassword(u""), target::kHeldPasswordDiffers);

    // Without the pw value, only the empty password counts as stored.
    ASSERT_EQ(platform::DeleteValue(platform::ProfileSectionKey(u"Login"), u"pw"), platform::RegistryResult::kSuccess);
    EXPECT_EQ(target::VerifyHeldPassword(u""), target::kHeldPasswordIsStored);
    EXPECT_EQ(target::VerifyHeldPassword(kRightPassword), target::kHeldPasswordDiffers);

    // With the whole Login key gone, even the empty password differs.
    ASSERT_EQ(platform::DeleteKeyTree(platform::ProfileSectionKey(u"Login")), platform::RegistryResult::kSuccess);
    EXPECT_EQ(target::VerifyHeldPassword(u""), target::kHeldPasswordDiffers);
}

} // namespace
} // namespace kestrum::test
