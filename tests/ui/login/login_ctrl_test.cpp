// The login sequence: nine wrong entries in the first dialog, the last try where the first was left, the
// wipe after the tenth wrong entry, no stored password with and without a store, a settings file that
// cannot be read or sits on a full or read-only file system, another login open, and the ways out.
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "core/groups/group_store.h"
#include "core/groups/group_table.h"
#include "core/login/login_password.h"
#include "platform/code_page.h"
#include "platform/fault_injection.h"
#include "platform/named_mutex.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/support/small_file_system.h"
#include "tests/ui/login/fake_target_link.h"
#include "tests/ui/login/login_test_fixture.h"
#include "tests/ui/login/modal_driver.h"
#include "tests/ui/window_bus/peer_process.h"
#include "ui/kestrum_dialog.h"
#include "ui/login/login_ctrl.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

using ui::CLoginCtrl;

// kWrong is a text that differs from kRightPassword, so every entry of it counts as a wrong one.
const QString kRight = QString::fromStdU16String(kRightPassword);
const QString kWrong = QStringLiteral("Right");
const QString kNew = QStringLiteral("fresh start");

// After a wrong entry the first dialog stays up, its edit is emptied and control 1 is disabled.
// The entry number only labels failures.
ModalDriver::Step WrongEntryKeepsTheDialog(int entry) {
    return [entry](QWidget& window) {
        Enter(kEdit, kWrong)(window);
        auto* dialog = qobject_cast<ui::KestrumDialog*>(&window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(window.isVisible()) << "entry " << entry;
        EXPECT_TRUE(window.findChild<QLineEdit*>(QString::number(kEdit))->text().isEmpty()) << "entry " << entry;
        EXPECT_FALSE(dialog->control(1)->isEnabled()) << "entry " << entry;
    };
}

// Only the first eight entries are checked. After the ninth, the first dialog closes and the
// last-try dialog opens, so the visibility check would fail there.
void NineWrongEntries(ModalDriver& driver) {
    for (int entry = 1; entry <= 8; ++entry) {
        driver.Then(WrongEntryKeepsTheDialog(entry));
    }
    driver.Then(Enter(kEdit, kWrong));
}

TEST_F(LoginTest, TheNinthWrongEntryOpensTheLastTryWhereTheFirstDialogWasLeft) {
    MakeUser();
    const std::string store = FileBytes(StorePath());
    FakeTargetLink target;
    CLoginCtrl login(ui::KestrumLoginPolicy(&target));
    ModalDriver driver;
    const QPoint leftAt(137, 59);
    // Only the first dialog (template 165) is moved, so the test can see the last try (166) open
    // at that spot instead of its default place.
    driver.onFirstShow([&](QWidget& window) {
        if (qobject_cast<ui::KestrumDialog*>(&window)->templateId() == 165) {
            window.move(leftAt);
        }
    });
    NineWrongEntries(driver);
    driver.Then(Enter(kEdit, kRight));

    // The right password in the last try is accepted. lastTryUsed reports 1, the store stays byte
    // for byte, one slot is loaded, and the login mutex is released.
    EXPECT_EQ(login.RunLogin(), ui::kLoginPasswordRight);
    EXPECT_EQ(driver.seenTemplates(), (std::vector<int>{165, 166}));
    ASSERT_EQ(driver.seen().size(), 2u);
    EXPECT_EQ(driver.seen()[1].position, leftAt);
    EXPECT_EQ(login.lastTryUsed(), 1);
    EXPECT_EQ(login.acceptedPassword().View(), kRightPassword);
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(FileBytes(StorePath()), store);
    EXPECT_EQ(core::CountUsedSlots(), 1u);
    EXPECT_FALSE(platform::NamedMutex::IsHeldElsewhere(ui::kLoginMutexName));
}

TEST_F(LoginTest, AWrongTenthEntryWipesEveryCopyOfTheStoreAndTheLoginKeyThenAsksForANewPassword) {
    MakeUser();
    FakeTargetLink target;
    CLoginCtrl login(ui::KestrumLoginPolicy(&target));
    ModalDriver driver;
    NineWrongEntries(driver);
    driver.Then(Enter(kEdit, kWrong));
    // This step runs as the new-password dialog shows, so the checks see what the tenth wrong
    // entry left before any new password is set.
    driver.Then([&](QWidget& window) {
        // What the wipe left behind when the password dialog comes up.
        EXPECT_FALSE(std::filesystem::exists(StorePath()));
        EXPECT_FALSE(std::filesystem::exists(BackupPath()));
        EXPECT_FALSE(LoginKeyExists());
        EXPECT_EQ(core::CountUsedSlots(), 0u);
        EXPECT_EQ(MessageTexts(), std::vector<QString>{Text(213)});
        EnterTwice(kEdit, kNew, kRepeatEdit, kNew)(window);
    });

    EXPECT_EQ(login.RunLogin(), ui::kLoginNewPasswordSet);
    EXPECT_EQ(driver.seenTemplates(), (std::vector<int>{165, 166, 167}));
    ASSERT_EQ(driver.seen().size(), 3u);
    EXPECT_EQ(driver.seen()[2].position, driver.seen()[1].position);
    const ui::MessageBoxRecord& wiped = ui::MessageBoxes::Records().at(0);
    EXPECT_EQ(wiped.caption, Text(214));
    // The box announcing the wipe was shown without an owner window. Its caption is string 214.
    EXPECT_FALSE(wiped.owned);
    // The new password lands in `pw`, no NewPassword value is left behind, and nothing was sent to
    // the target window.
    EXPECT_EQ(LoginValue(core::kLoginValuePassword), kNew.toStdU16String());
    EXPECT_FALSE(LoginValueExists(core::kLoginValueNewPassword));
    EXPECT_EQ(login.acceptedPassword().View(), kNew.toStdU16String());
    EXPECT_TRUE(target.sent.empty());
}

// A way of losing the stored password. arrange runs after MakeUser has built a working user and
// store.
struct NoPasswordCase {
    const char* name;
    std::function<void()> arrange;
};

// The settings hive's location, as a filesystem path for removing, overwriting or truncating it.
std::filesystem::path HivePath() {
    return platform::ToUtf8(platform::RegistryHivePath());
}

// Every way the settings can lose the password: no Login key, a `pw` of the wrong size or type, and a
// settings file deleted, overwritten or cut short.
const NoPasswordCase kLostPasswords[] = {
    {"NoLoginKey",
     [] {
         // Any result but kFailure is accepted here.
         EXPECT_NE(platform::DeleteKeyTree(platform::ProfileSectionKey(u"Login")), platform::RegistryResult::kFailure);
     }},
    {"ShortPw",
     [] {
         // 431 bytes: one short of the 432 that the damaged and bit-flipped values in this file
         // use.
         const std::vector<std::uint8_t> shorter(431, 7);
         EXPECT_EQ(platform::SetBinaryValue(platform::ProfileSectionKey(u"Login"), core::kLoginValuePassword, shorter,
                                            platform::MissingKey::kCreate),
                   platform::RegistryResult::kSuccess);
     }},
    {"PwOfAnotherType",
     [] {
         // 216 UTF-16 units take 432 bytes: the expected size, but stored as a string instead of
         // binary data.
         EXPECT_EQ(platform::SetStringValue(platform::ProfileSectionKey(u"Login"), core::kLoginValuePassword,
                                            std::u16string(216, u'x')),
                   platform::RegistryResult::kSuccess);
     }},
    {"HiveDeleted", [] { EXPECT_TRUE(std::filesystem::remove(HivePath())); }},
    {"HiveOverwritten",
     [] { std::ofstream(HivePath(), std::ios::binary | std::ios::trunc) << std::string(6000, '\x17'); }},
    {"HiveCutShort", [] { std::filesystem::resize_file(HivePath(), 4096); }},
};

QString WithPath(int id, const std::filesystem::path& path) {
    // QString::replace swaps every "%s" in the loaded string for the path.
    return ui::LoadString(id).replace(QStringLiteral("%s"), QString::fromStdString(path.string()));
}

// The store moved aside by the login, found by its dated name.
std::vector<std::filesystem::path> KeptStores() {
    // Only "kestrum-kept-*.gid" names match. Their "~" copies end in "~" and are not counted.
    std::vector<std::filesystem::path> found;
    const auto store = platform::ToUtf8(core::GroupStoreFilePath());
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(store).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("kestrum-kept-") && name.ends_with(".gid")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// A `pw` of its type and size that holds no password text, as a damaged one does.
void StoreDamagedPassword() {
    // 432 bytes of 0x5A: the right type and size, with no readable password in them.
    EXPECT_EQ(platform::SetBinaryValue(platform::ProfileSectionKey(u"Login"), core::kLoginValuePassword,
                                       std::vector<std::uint8_t>(432, 0x5A), platform::MissingKey::kCreate),
              platform::RegistryResult::kSuccess);
}

TEST_F(LoginTest, WithoutAStoredPasswordOrAStoreThePasswordDialogOpensWithoutAMessage) {
    // With no store a damaged password could never be told right: nothing is lost by setting a new one.
    const NoPasswordCase damaged{"DamagedPw", StoreDamagedPassword};
    // Runs the first two lost cases and the damaged value. In each round the store and its backup
    // are removed after arrange, so there is no store to lose.
    for (const NoPasswordCase& c : {kLostPasswords[0], kLostPasswords[1], damaged}) {
        SCOPED_TRACE(c.name);
        MakeUser();
        c.arrange();
        std::filesystem::remove(StorePath());
        std::filesystem::remove(BackupPath());
        // Message boxes are reset and scripted each round, so MessageTexts holds only this round's
        // messages.
        ui::MessageBoxes::Reset();
        ui::MessageBoxes::SetScripted(true);
        FakeTargetLink target;
        CLoginCtrl login(ui::KestrumLoginPolicy(&target));
        ModalDriver driver;
        driver.Then(EnterTwice(kEdit, kNew, kRepeatEdit, kNew));

        // Only the new-password dialog (167) is shown. Nothing is kept aside, no slot is loaded,
        // and the new password verifies.
        EXPECT_EQ(login.RunLogin(), ui::kLoginNewPasswordSet);
        EXPECT_EQ(driver.seenTemplates(), std::vector<int>{167});
        EXPECT_TRUE(MessageTexts().empty());
        EXPECT_FALSE(std::filesystem::exists(StorePath()));
        EXPECT_TRUE(KeptStores().empty());
        EXPECT_EQ(core::CountUsedSlots(), 0u);
        EXPECT_EQ(core::VerifyLoginPassword(kNew.toStdU16String()), core::kPasswordMatches);
    }
}

// Every lost case is run twice. With the same password the store stays and loads again with its
// one slot. With another password the store and backup are moved to a kept name and its "~" copy,
// message 457 names the kept file, and no store is found.
TEST_F(LoginTest, AStoreFoundWithoutAPasswordIsTheUsersAgainUnderItsPasswordAndElseMovedAsideAndNamed) {
    for (const NoPasswordCase& c : kLostPasswords) {
        for (const bool samePassword : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (samePassword ? " same password" : " other password"));
            MakeUser();
            // Kept files from earlier rounds are removed, so the check for exactly one kept store
            // holds.
            for (const auto& kept : KeptStores()) {
                std::filesystem::remove(kept);
                std::filesystem::remove(kept.string() + "~");
            }
            const std::string store = FileBytes(StorePath());
            const std::string backup = FileBytes(BackupPath());
            c.arrange();
            ui::MessageBoxes::Reset();
            ui::MessageBoxes::SetScripted(true);
            FakeTargetLink target;
            CLoginCtrl login(ui::KestrumLoginPolicy(&target));
            ModalDriver driver;
            const QString password = samePassword ? kRight : kNew;
            // The checks run while the new-password dialog is up: the store and backup must still
            // be untouched at that point.
            driver.Then([&](QWidget& window) {
                // Nothing is gone while the user chooses the password.
                EXPECT_EQ(FileBytes(StorePath()), store);
                EXPECT_EQ(FileBytes(BackupPath()), backup);
                EnterTwice(kEdit, password, kRepeatEdit, password)(window);
            });

            EXPECT_EQ(login.RunLogin(), ui::kLoginNewPasswordSet);
            EXPECT_EQ(driver.seenTemplates(), std::vector<int>{167});
            EXPECT_EQ(core::VerifyLoginPassword(password.toStdU16String()), core::kPasswordMatches);
            int state = -1;
            if (samePassword) {
                EXPECT_TRUE(MessageTexts().empty());
                EXPECT_EQ(FileBytes(StorePath()), store);
                EXPECT_EQ(FileBytes(BackupPath()), backup);
                EXPECT_TRUE(KeptStores().empty());
                ASSERT_EQ(core::DecryptGroupStore(state), core::kStoreImageReady);
                core::LoadGroupStore();
                EXPECT_EQ(core::CountUsedSlots(), 1u);
            } else {
                const auto kept = KeptStores();
                ASSERT_EQ(kept.size(), 1u);
                EXPECT_EQ(FileBytes(kept[0]), store);
                EXPECT_EQ(FileBytes(kept[0].string() + "~"), backup);
                EXPECT_FALSE(std::filesystem::exists(StorePath()));
                EXPECT_FALSE(std::filesystem::exists(BackupPath()));
                EXPECT_EQ(MessageTexts(), std::vector<QString>{WithPath(457, kept[0])});
                EXPECT_EQ(core::DecryptGroupStore(state), core::kStoreNotFound);
            }
            // The decrypted plain store and the table are cleared before the next round's
            // MakeUser.
            core::DeletePlainGroupStore();
            core::ClearGroupTable();
        }
    }
}

TEST_F(LoginTest, ASettingsFileThatCannotBeReadEndsTheLoginWithItsNameAndLeavesEverything) {
    MakeUser();
    const std::string store = FileBytes(StorePath());
    const std::string backup = FileBytes(BackupPath());
    FakeTargetLink target;
    CLoginCtrl login(ui::KestrumLoginPolicy(&target));
    ModalDriver driver;
    int result = 0;
    {
        // The fault holds only for RunLogin, so the checks after it read the settings normally.
        platform::ScopedFault unreadable(platform::FaultPoint::RegistryRead, 0);
        result = login.RunLogin();
    }

    // The login fails before any dialog and names the hive in message 456. The store, backup and
    // `pw` are unchanged, and no password is accepted.
    EXPECT_EQ(result, ui::kLoginFailed);
    EXPECT_TRUE(driver.seenTemplates().empty());
    EXPECT_EQ(MessageTexts(), std::vector<QString>{WithPath(456, HivePath())});
    EXPECT_EQ(FileBytes(StorePath()), store);
    EXPECT_EQ(FileBytes(BackupPath()), backup);
    EXPECT_EQ(LoginValue(core::kLoginValuePassword), kRightPassword);
    EXPECT_TRUE(login.acceptedPassword().Empty());
}

TEST_F(LoginTest, OnAFullOrReadOnlySettingsFolderTheLoginAsksForThePasswordAndKeepsTheStore) {
    const std::pair<const char*, std::function<bool(SmallFileSystem&)>> faults[] = {
        {"Full", [](SmallFileSystem& fileSystem) { return fileSystem.Fill(); }},
        {"ReadOnly", [](SmallFileSystem& fileSystem) { return fileSystem.MakeReadOnly(); }},
    };
    for (const auto& [name, apply] : faults) {
        SCOPED_TRACE(name);
        // Each fault gets its own config folder on a fresh 1 << 20 = 1,048,576 byte file system.
        // XDG_CONFIG_HOME points there, so MakeUser writes its settings into it.
        const std::filesystem::path config = user.root() / (std::string("config-") + name);
        user.setEnv("XDG_CONFIG_HOME", config.string());
        SmallFileSystem fileSystem(config, 1 << 20);
        KESTRUM_SKIP_UNLESS_MOUNTED(fileSystem);
        MakeUser();
        const std::string store = FileBytes(StorePath());
        // The fault is applied only after MakeUser, so the settings already exist. The login must
        // still read them, ask in dialog 165 and accept the right password.
        ASSERT_TRUE(apply(fileSystem));
        FakeTargetLink target;
        CLoginCtrl login(ui::KestrumLoginPolicy(&target));
        ModalDriver driver;
        driver.Then(Enter(kEdit, kRight));

        EXPECT_EQ(login.RunLogin(), ui::kLoginPasswordRight);
        EXPECT_EQ(driver.seenTemplates(), std::vector<int>{165});
        EXPECT_TRUE(MessageTexts().empty());
        EXPECT_EQ(FileBytes(StorePath()), store);
        int state = -1;
        EXPECT_EQ(core::DecryptGroupStore(state), core::kStoreImageReady);
        // Removes the plain store that DecryptGroupStore left, before the next fault's round.
        core::DeletePlainGroupStore();
    }
}

struct Holder {
    const char* name;
    // Keeps "KESTRUM_LOGIN" taken for as long as the returned object lives.
    std::function<std::shared_ptr<void>(const std::filesystem::path& root)> hold;
};

const Holder kHolders[] = {
    {"AnotherProcess",
     [](const std::filesystem::path& root) -> std::shared_ptr<void> {
         // A peer process holds the mutex. WaitReady confirms it holds before the login runs.
         auto peer = std::make_shared<PeerProcess>(
             root / "peer.log", QStringList{QStringLiteral("--mutex"), QStringLiteral("KESTRUM_LOGIN")});
         EXPECT_TRUE(peer->WaitReady());
         return peer;
     }},
    {"AnotherHandle",
     [](const std::filesystem::path&) -> std::shared_ptr<void> {
         // A second handle in this process, created as owner.
         auto mutex = std::make_shared<platform::NamedMutex>();
         EXPECT_EQ(mutex->Create(ui::kLoginMutexName, true), platform::MutexCreateResult::kCreated);
         return mutex;
     }},
};

TEST_F(LoginTest, ALoginOpenElsewhereGivesNineWithoutADialogAndLeavesEverything) {
    MakeUser();
    const std::string store = FileBytes(StorePath());
    for (const Holder& holder : kHolders) {
        SCOPED_TRACE(holder.name);
        // Held until the end of this round, so each holder's lock is gone before the next one
        // takes it.
        const std::shared_ptr<void> held = holder.hold(user.root());
        FakeTargetLink target;
        CLoginCtrl login(ui::KestrumLoginPolicy(&target));
        ModalDriver driver;

        // With the lock held elsewhere, no dialog and no message appear, the store and password
        // are unchanged, and there is no password to offer.
        EXPECT_EQ(login.RunLogin(), ui::kLoginAlreadyOpen);
        EXPECT_TRUE(driver.seen().empty());
        EXPECT_TRUE(MessageTexts().empty());
        EXPECT_EQ(FileBytes(StorePath()), store);
        EXPECT_EQ(core::VerifyLoginPassword(kRightPassword), core::kPasswordMatches);
        EXPECT_EQ(login.OfferTypedPassword(), CLoginCtrl::kNotOffered);
    }
}

// The lock folder cannot be made (a file in its place): no dialog, and the user is told why.
TEST_F(LoginTest, ALoginWhoseLockCannotBeTakenSaysSoAndLeavesEverything) {
    MakeUser();
    const std::string store = FileBytes(StorePath());
    // A plain file where the lock folder belongs stops the folder from being made.
    std::filesystem::remove_all(user.runtimeDir() / "kestrum");
    std::ofstream(user.runtimeDir() / "kestrum") << "in the way";
    FakeTargetLink target;
    CLoginCtrl login(ui::KestrumLoginPolicy(&target));
    ModalDriver driver;

    EXPECT_EQ(login.RunLogin(), ui::kLoginFailed);
    EXPECT_TRUE(driver.seen().empty());
    const auto shown = MessageTexts();
    ASSERT_EQ(shown.size(), 1u);
    // Only the first 12 characters of the lock-failed string are compared.
    EXPECT_TRUE(shown[0].startsWith(Text(ui::kLoginLockFailedString).left(12))) << shown[0].toStdString();
    EXPECT_EQ(FileBytes(StorePath()), store);
}

struct WayOutCase {
    const char* name;
    std::function<void(ModalDriver&)> script;
    int expected;
};

// Cancel after typing without entering, the close box, Escape, and Cancel in the last try all give
// kLoginCancelled. A quit requested inside the first dialog gives kLoginFailed.
const WayOutCase kWaysOut[] = {
    {"CancelFirst", [](ModalDriver& d) { d.Then(Type(kEdit, kWrong)).Then(Click(2)); }, ui::kLoginCancelled},
    {"CloseBoxFirst", [](ModalDriver& d) { d.Then([](QWidget& w) { CloseBox(w); }); }, ui::kLoginCancelled},
    {"EscapeFirst", [](ModalDriver& d) { d.Then([](QWidget& w) { PressKey(w, Qt::Key_Escape); }); },
     ui::kLoginCancelled},
    {"CancelLastTry",
     [](ModalDriver& d) {
         NineWrongEntries(d);
         d.Then(Click(2));
     },
     ui::kLoginCancelled},
    {"QuitInFirst", [](ModalDriver& d) { d.Then([](QWidget&) { ui::ModalRunner::RequestQuit(); }); }, ui::kLoginFailed},
};

TEST_F(LoginTest, CancelAndQuitEndTheLoginWithoutAPasswordToOffer) {
    for (const WayOutCase& c : kWaysOut) {
        SCOPED_TRACE(c.name);
        // A quit requested in an earlier round would otherwise end this one at once.
        ui::ModalRunner::ClearQuit();
        MakeUser();
        const std::string store = FileBytes(StorePath());
        FakeTargetLink target;
        CLoginCtrl login(ui::KestrumLoginPolicy(&target));
        ModalDriver driver;
        c.script(driver);

        EXPECT_EQ(login.RunLogin(), c.expected);
        EXPECT_TRUE(login.acceptedPassword().Empty());
        EXPECT_EQ(login.OfferTypedPassword(), CLoginCtrl::kNotOffered);
        // No UpdatedPassword value and no broadcast, and the login mutex is released.
        EXPECT_FALSE(LoginValueExists(core::kLoginValueUpdatedPassword));
        EXPECT_TRUE(target.broadcast.empty());
        EXPECT_EQ(FileBytes(StorePath()), store);
        EXPECT_FALSE(platform::NamedMutex::IsHeldElsewhere(ui::kLoginMutexName));
    }
}

struct OfferCase {
    const char* name;
    std::function<void(ModalDriver&)> script;
    int loginResult;
    std::u16string offered;
};

// Each way to a passed password: right after wrong entries, right in the last try, and a new
// password after the wipe.
const OfferCase kOffers[] = {
    {"RightAfterWrongOnes", [](ModalDriver& d) { d.Then(Enter(kEdit, kWrong)).Then(Enter(kEdit, kRight)); },
     ui::kLoginPasswordRight, kRightPassword},
    {"RightInTheLastTry",
     [](ModalDriver& d) {
         NineWrongEntries(d);
         d.Then(Enter(kEdit, kRight));
     },
     ui::kLoginPasswordRight, kRightPassword},
    {"NewAfterTheWipe",
     [](ModalDriver& d) {
         NineWrongEntries(d);
         d.Then(Enter(kEdit, kWrong)).Then(EnterTwice(kEdit, kNew, kRepeatEdit, kNew));
     },
     ui::kLoginNewPasswordSet, kNew.toStdU16String()},
};

TEST_F(LoginTest, OfferTypedPasswordOffersOnlyThePasswordThatPassed) {
    for (const OfferCase& c : kOffers) {
        SCOPED_TRACE(c.name);
        MakeUser();
        FakeTargetLink target;
        CLoginCtrl login(ui::KestrumLoginPolicy(&target));
        ModalDriver driver;
        c.script(driver);

        ASSERT_EQ(login.RunLogin(), c.loginResult);
        // Offering writes the passed password to UpdatedPassword and broadcasts
        // AdoptUpdatedPassword exactly once.
        EXPECT_EQ(login.OfferTypedPassword(), CLoginCtrl::kOffered);
        EXPECT_EQ(LoginValue(core::kLoginValueUpdatedPassword), c.offered);
        EXPECT_EQ(target.broadcast, std::vector<ui::KestrumMsgCode>{ui::KestrumMsgCode::AdoptUpdatedPassword});
    }
}

// A stored password that is damaged or whose bytes are no text of the user's code page, or settings that turn
// unreadable: every entry that opens no store is told so and none counts, so neither the last try nor the wipe
// ever comes; the store and the Login key stay.
TEST_F(LoginTest, AnEntryComparedWithNothingNeverCountsAsAWrongOne) {
    struct Case {
        const char* name;
        // What stays in force while the login runs.
        std::function<std::shared_ptr<void>()> arrange;
        std::function<QString()> message;
    } const cases[] = {
        {"StoredPasswordDoesNotDecode",
         [] {
             {
                 // The password is written under one pair of code pages. The returned object then
                 // keeps another pair in force while the login reads it.
                 platform::ScopedCodePages pages(932, 932);
                 EXPECT_EQ(core::WriteLoginPassword(u"、pw"), core::kPasswordWritten);
             }
             return std::make_shared<platform::ScopedCodePages>(1252, 850);
         },
         [] { return ui::LoadString(421); }},
        {"StoredPasswordDamaged",
         [] {
             StoreDamagedPassword();
             // An empty pointer: nothing needs to stay in force.
             return std::shared_ptr<void>();
         },
         [] { return WithPath(458, HivePath()); }},
        // The first read tells that a password is stored; every one after it fails.
        {"SettingsTurnUnreadable",
         [] { return std::make_shared<platform::ScopedFault>(platform::FaultPoint::RegistryRead, 1); },
         [] { return WithPath(456, HivePath()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeUser();
        const std::string store = FileBytes(StorePath());
        std::shared_ptr<void> inForce = c.arrange();
        FakeTargetLink target;
        CLoginCtrl login(ui::KestrumLoginPolicy(&target));
        ModalDriver driver;
        // Twelve wrong entries, more than the ten that wipe everything, each keeping dialog 165
        // up, then Cancel. Each entry brings the case's message, so twelve appear.
        for (int entry = 1; entry <= 12; ++entry) {
            driver.Then(WrongEntryKeepsTheDialog(entry));
        }
        driver.Then(Click(2));

        EXPECT_EQ(login.RunLogin(), ui::kLoginCancelled);
        // Released before the checks, so the store and Login key are read without the fault or the
        // changed code pages.
        inForce.reset();
        EXPECT_EQ(driver.seenTemplates(), std::vector<int>{165});
        EXPECT_EQ(MessageTexts(), std::vector<QString>(12, c.message()));
        EXPECT_EQ(FileBytes(StorePath()), store);
        EXPECT_TRUE(LoginKeyExists());
    }
}

// The stored value as a bit flipped anywhere leaves it, and as a password other than the store's: the password
// that opens the store is never a wrong one, in the first dialog and in the last try, and `pw` holds it again.
// A wrong entry counts only where the value still reads as a password; where it is damaged it is named.
TEST_F(LoginTest, APasswordThatOpensTheStoreIsRightWhateverTheStoredValueHolds) {
    struct Case {
        std::string name;
        std::function<void()> damage;
        bool lastTryToo = false;
    };
    // AnotherPassword replaces `pw` with a different password, one that does not open the store.
    std::vector<Case> cases{{"AnotherPassword", [] { EXPECT_EQ(core::WriteLoginPassword(u"other"), 1); }, true}};
    // Every eighth byte, and the last try for a flip in the blocks of the password's bytes.
    for (std::size_t at = 0; at < 432; at += 8) {
        cases.push_back({"BitFlippedAt" + std::to_string(at),
                         [at] {
                             std::vector<std::uint8_t> value;
                             const std::u16string key = platform::ProfileSectionKey(u"Login");
                             ASSERT_EQ(platform::GetBinaryValue(key, core::kLoginValuePassword, value),
                                       platform::RegistryResult::kSuccess);
                             // XOR with 0x10 flips one bit of the stored value.
                             value.at(at) ^= 0x10;
                             ASSERT_EQ(platform::SetBinaryValue(key, core::kLoginValuePassword, value,
                                                                platform::MissingKey::kCreate),
                                       platform::RegistryResult::kSuccess);
                         },
                         at == 48});
    }
    int damagedValues = 0;
    for (const Case& c : cases) {
        for (int run = 0; run < (c.lastTryToo ? 2 : 1); ++run) {
            const bool lastTry = run == 1;
            SCOPED_TRACE(c.name + (lastTry ? " in the last try" : " in the first dialog"));
            MakeUser();
            const std::string store = FileBytes(StorePath());
            c.damage();
            core::PasswordText stored;
            // The damaged value is read first to pick the expectation: kPasswordDamaged gives
            // message 458, kPasswordNotDecodable gives message 421, and anything else counts wrong
            // entries as usual.
            const int read = core::ReadLoginPassword(stored);
            const bool damaged = read == core::kPasswordDamaged;
            // Garbled bytes may also be no text of the code page, which is told as such.
            const bool notComparable = damaged || read == core::kPasswordNotDecodable;
            damagedValues += damaged ? 1 : 0;
            FakeTargetLink target;
            CLoginCtrl login(ui::KestrumLoginPolicy(&target));
            ModalDriver driver;
            if (lastTry) {
                NineWrongEntries(driver);
            } else {
                driver.Then(Enter(kEdit, kWrong));
            }
            driver.Then(Enter(kEdit, kRight));

            EXPECT_EQ(login.RunLogin(), ui::kLoginPasswordRight);
            EXPECT_EQ(core::VerifyLoginPassword(kRightPassword), core::kPasswordMatches);
            EXPECT_EQ(FileBytes(StorePath()), store);
            EXPECT_EQ(login.acceptedPassword().View(), std::u16string_view(kRightPassword));
            if (notComparable) {
                // Wrong entries on such a value never count: the last try is never reached.
                EXPECT_EQ(driver.seenTemplates(), std::vector<int>{165});
                // Each wrong entry is told once: nine in the last-try script, one in the
                // first-dialog script.
                EXPECT_EQ(MessageTexts(), std::vector<QString>(lastTry ? 9 : 1, damaged ? WithPath(458, HivePath())
                                                                                        : ui::LoadString(421)));
            } else {
                // A readable value counts wrong entries, so nine of them open the last try (166).
                EXPECT_EQ(driver.seenTemplates(), lastTry ? (std::vector<int>{165, 166}) : std::vector<int>{165});
                EXPECT_TRUE(MessageTexts().empty());
            }
        }
    }
    // A flip inside the blocks that carry the password's bytes garbles them, which the stored length tells.
    EXPECT_GT(damagedValues, 0);
}

// Settings lost while kestrum.gid is damaged: its previous copy, which opens under the password set now, is
// the user's store again, and the damaged file is moved aside and named, never deleted.
TEST_F(LoginTest, WithTheSettingsLostAndTheStoreDamagedItsCopyThatOpensIsTheStoreAgain) {
    MakeUser();
    // The backup becomes a full copy, the store is cut to its first half, and the Login key is
    // deleted. For a store of n bytes, the first n / 2 bytes are kept.
    std::filesystem::copy_file(StorePath(), BackupPath(), std::filesystem::copy_options::overwrite_existing);
    const std::string copy = FileBytes(BackupPath());
    const std::string damaged = copy.substr(0, copy.size() / 2);
    std::ofstream(StorePath(), std::ios::binary | std::ios::trunc) << damaged;
    ASSERT_NE(platform::DeleteKeyTree(platform::ProfileSectionKey(u"Login")), platform::RegistryResult::kFailure);
    // Earlier kept files are removed, so exactly one new one is expected.
    for (const auto& kept : KeptStores()) {
        std::filesystem::remove(kept);
    }
    FakeTargetLink target;
    CLoginCtrl login(ui::KestrumLoginPolicy(&target));
    ModalDriver driver;
    driver.Then(EnterTwice(kEdit, kRight, kRepeatEdit, kRight));

    // Setting the right password again restores the copy as the store and removes the backup. The
    // half file is kept aside, and message 459 names it. The store then decrypts and loads its one
    // slot.
    EXPECT_EQ(login.RunLogin(), ui::kLoginNewPasswordSet);
    EXPECT_EQ(FileBytes(StorePath()), copy);
    EXPECT_FALSE(std::filesystem::exists(BackupPath()));
    const auto kept = KeptStores();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(FileBytes(kept[0]), damaged);
    EXPECT_EQ(MessageTexts(), std::vector<QString>{WithPath(459, kept[0])});
    int state = -1;
    ASSERT_EQ(core::DecryptGroupStore(state), core::kStoreImageReady);
    core::LoadGroupStore();
    EXPECT_EQ(core::CountUsedSlots(), 1u);
    core::DeletePlainGroupStore();
}

} // namespace
} // namespace kestrum::test
