// Making and loading key bundles through the backup dialogs: what is refused before the file is chosen,
// a bundle made here that restores exactly its groups for another user, a declined overwrite, a failed
// write, a wrong password, a crafted bundle of too many records, and every cancel.
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

#include "app/backup/backup_pass_dialog.h"
#include "app/backup/key_bundle_flows.h"
#include "core/engine/lock_item.h"
#include "core/engine/lock_target.h"
#include "core/groups/group_image.h"
#include "core/groups/group_table.h"
#include "core/login/login_password.h"
#include "platform/fault_injection.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/app/member_key/key_dialog_fixture.h"
#include "tests/core/groups/test_records.h"
#include "tests/support/fake_engine_ui.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

using app::CBackupPassDialog;

class KeyBundleFlowTest : public KeyDialogTest {
protected:
    void SetUp() override {
        KeyDialogTest::SetUp();
        docs = user.home() / "docs";
        fs::create_directories(docs);
    }

    // The password dialog, once it shows: the text typed and OK, or cancelled.
    static void AnswerPassword(std::optional<QString> typed, int expectedMode) {
        OnNextModal([typed, expectedMode](QWidget& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>(QString::number(CBackupPassDialog::kPasswordEdit));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(dialog.windowTitle(), ui::LoadString(expectedMode == CBackupPassDialog::kSetMode ? 301 : 303));
            if (typed) {
                QTest::keyClicks(edit, *typed);
            }
            ClickControl(dialog, typed ? core::IDOK : core::IDCANCEL);
        });
    }
    // The warning before a load, then (after OK) the password dialog.
    static void AnswerLoad(bool goOn, std::optional<QString> typed = std::nullopt) {
        // The password handler is queued from inside the warning handler, before OK is clicked. It
        // must already be waiting when the password dialog opens after the warning closes; queued
        // earlier, it would catch the warning itself.
        OnNextModal([goOn, typed](QWidget& alert) {
            EXPECT_EQ(alert.windowTitle(), ui::TemplateText(181, "caption"));
            if (goOn) {
                AnswerPassword(typed, CBackupPassDialog::kEnterMode);
            }
            ClickControl(alert, goOn ? core::IDOK : core::IDCANCEL);
        });
    }

    // Every recorded message box must carry caption 299; the icons come back in the order the
    // boxes were shown, so one entry means exactly one box.
    static std::vector<unsigned> Icons() {
        std::vector<unsigned> icons;
        for (const ui::MessageBoxRecord& record : ui::MessageBoxes::Records()) {
            EXPECT_EQ(record.caption, ui::LoadString(299));
            icons.push_back(record.icon);
        }
        return icons;
    }
    // Clears the recorded message boxes and file dialogs between steps of one test and keeps both
    // scripted, so later checks see only the step just run and no real dialog blocks.
    static void ResetMessages() {
        ui::MessageBoxes::Reset();
        ui::MessageBoxes::SetScripted(true);
        ui::FileDialogs::Reset();
        ui::FileDialogs::SetScripted(true);
    }

    // Bundles are saved here, and most tests end by checking what files the folder holds, so any
    // stray file would be caught.
    fs::path docs;
    // Holds one string language for every test, so LoadString and TemplateText give the same texts
    // the dialogs show.
    ui::ScopedStringLanguage english{1033};
};

TEST_F(KeyBundleFlowTest, NothingCheckedOrAPasswordThatKeysNothingIsRefusedBeforeTheFileIsChosen) {
    AddGroup(1, "a");
    // An empty selection stops with message 164 before any password dialog, so no modal handler is
    // queued.
    app::MakeKeyBundle(nullptr, {});
    EXPECT_EQ(Shown(), Strings({164}));
    // An empty password, and ones whose characters all add nothing to the key or some of them nothing.
    const std::pair<QString, int> passwords[] = {
        {QString(), 307}, {QStringLiteral("!!!!"), 460}, {QStringLiteral("Backup 2030"), 460}};
    for (const auto& [typed, message] : passwords) {
        ResetMessages();
        AnswerPassword(typed, CBackupPassDialog::kSetMode);
        // Each refusal must come before the save dialog: no file dialog record and no file in
        // docs.
        app::MakeKeyBundle(nullptr, {0});
        EXPECT_EQ(Shown(), Strings({message}));
        EXPECT_EQ(Icons(), std::vector<unsigned>{core::MB_ICONWARNING});
        EXPECT_TRUE(ui::FileDialogs::Records().empty());
    }
    EXPECT_TRUE(FilesIn(docs).empty());
}

TEST_F(KeyBundleFlowTest, ABundleMadeHereRestoresExactlyItsGroupsForAnotherUser) {
    AddGroup(1, "first");
    AddGroup(2, "second", {2030, 1, 1}, {2031, 12, 31});
    AddGroup(3, "third");
    // Slot 1 gets a non-default authority and remark, so the equality after restoring shows that
    // these fields travel in the bundle too.
    core::TheGroupTable()[1].authority = core::kAuthorityMember;
    std::copy_n("its remark", 10, core::TheGroupTable()[1].remark.begin());
    // Expected order after restoring: slot 2's record first, then slot 1's, the order given to
    // MakeKeyBundle below.
    const std::vector<core::GroupRecord> bundled = {core::TheGroupTable()[2], core::TheGroupTable()[1]};
    const fs::path bundle = docs / "keys.kgt";
    AnswerPassword(QStringLiteral("Backup2030"), CBackupPassDialog::kSetMode);
    ui::FileDialogs::SetNextPath(QString::fromStdString(bundle.string()));

    app::MakeKeyBundle(nullptr, {2, 1});

    EXPECT_EQ(Shown(), Strings({309}));
    EXPECT_EQ(Icons(), std::vector<unsigned>{core::MB_ICONINFORMATION});
    ASSERT_EQ(ui::FileDialogs::Records().size(), 1u);
    EXPECT_EQ(ui::FileDialogs::Records()[0].kind, ui::FileDialogRecord::Kind::Save);
    EXPECT_EQ(ui::FileDialogs::Records()[0].defaultSuffix, QStringLiteral("kgt"));
    EXPECT_EQ(FilesIn(docs), std::vector<std::string>{"keys.kgt"});
    const std::string bytes = ReadBytes(bundle);

    // Switches to a second user with its own login password and a table holding only group 9, so
    // the load runs on a different store.
    FreshUser restorer;
    ASSERT_EQ(core::WriteLoginPassword(u"restorer's password"), core::kPasswordWritten);
    core::ClearGroupTable();
    AddGroup(9, "replaced");
    const fs::path copy = restorer.home() / "keys.kgt";
    WriteBytes(copy, bytes);
    ResetMessages();
    AnswerLoad(true, QStringLiteral("Backup2030"));
    ui::FileDialogs::SetNextPath(QString::fromStdString(copy.string()));

    // The bundle's two groups replace group 9: exactly two used slots remain, in bundle order, at
    // slots 0 and 1.
    EXPECT_TRUE(app::LoadKeyBundle(nullptr));

    EXPECT_EQ(Shown(), Strings({311}));
    EXPECT_EQ(Icons(), std::vector<unsigned>{core::MB_ICONINFORMATION});
    ASSERT_EQ(ui::FileDialogs::Records().size(), 1u);
    EXPECT_EQ(ui::FileDialogs::Records()[0].kind, ui::FileDialogRecord::Kind::Open);
    ASSERT_EQ(core::CountUsedSlots(), 2u);
    EXPECT_EQ(core::TheGroupTable()[0], bundled[0]);
    EXPECT_EQ(core::TheGroupTable()[1], bundled[1]);
    // The load works through a temporary file next to the chosen bundle; it must be gone once the
    // load succeeds.
    EXPECT_FALSE(fs::exists(restorer.home() / "keys.kestrumtmp"));
}

TEST_F(KeyBundleFlowTest, ADeclinedOverwriteSaysNothingAndAFailedWriteSaysSo) {
    AddGroup(1, "a");
    WriteBytes(docs / "keys.kgt", "an older bundle");
    AnswerPassword(QStringLiteral("pw"), CBackupPassDialog::kSetMode);
    ui::FileDialogs::SetNextPath(QString::fromStdString((docs / "keys.kgt").string()));
    // Cancelling the overwrite question ends the save with no message and leaves the older
    // bundle's bytes unchanged.
    keyUi.AnswerOverwrite(core::IDCANCEL);
    app::MakeKeyBundle(nullptr, {0});
    EXPECT_EQ(keyUi.overwriteQuestions, 1);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(ReadBytes(docs / "keys.kgt"), "an older bundle");
    EXPECT_EQ(FilesIn(docs), std::vector<std::string>{"keys.kgt"});

    ResetMessages();
    AnswerPassword(QStringLiteral("pw"), CBackupPassDialog::kSetMode);
    // The chosen folder does not exist, so the write fails and the failure is reported as message
    // 308 with a warning icon.
    ui::FileDialogs::SetNextPath(QString::fromStdString((docs / "missing folder" / "keys.kgt").string()));
    app::MakeKeyBundle(nullptr, {0});
    EXPECT_EQ(Shown(), Strings({308}));
    EXPECT_EQ(Icons(), std::vector<unsigned>{core::MB_ICONWARNING});
}

TEST_F(KeyBundleFlowTest, AWrongPasswordOrACraftedBundleLeavesTheGroups) {
    AddGroup(1, "kept");
    // The table is copied so the group can be compared whole after each failed load.
    const core::GroupTable before = core::TheGroupTable();
    // 1001 records: more than the table holds.
    std::string image = "Qzva";
    // The record area is sized from kPackedGroupRecordSize, so the count of 1001 holds even if the
    // record size changes.
    image.append(1001 * core::kPackedGroupRecordSize, 'r');
    image.append(32, 'd');
    WriteBytes(docs / "crafted.kestrumtmp", image);
    // A separate engine UI, so the lock's own calls stay apart from the fixture's.
    FakeEngineUi lockUi;
    // Locking the crafted file as a key bundle with password "right" leaves crafted.kgt in docs,
    // as the loop's last check shows, and removes the .kestrumtmp source.
    ASSERT_EQ(core::LockItem(lockUi, host, U16(docs / "crafted.kestrumtmp"), "right", core::kLockKeyBundle),
              core::kLockItemDone);
    // The wrong password fails with message 313 and an information icon. The right password gets
    // past decryption and is refused at the record count with message 312 and a warning icon.
    const std::pair<QString, int> loads[] = {{QStringLiteral("wrong"), 313}, {QStringLiteral("right"), 312}};
    for (const auto& [typed, message] : loads) {
        ResetMessages();
        AnswerLoad(true, typed);
        ui::FileDialogs::SetNextPath(QString::fromStdString((docs / "crafted.kgt").string()));
        EXPECT_FALSE(app::LoadKeyBundle(nullptr));
        EXPECT_EQ(Shown(), Strings({message}));
        EXPECT_EQ(Icons(), std::vector<unsigned>{message == 313 ? core::MB_ICONINFORMATION : core::MB_ICONWARNING});
        // Neither load may touch the table, and no temporary file may be left in docs.
        EXPECT_TRUE(core::TheGroupTable() == before);
        EXPECT_EQ(FilesIn(docs), std::vector<std::string>{"crafted.kgt"});
    }
}

// No "Success." before a save that fails (a full disk, no store key): the loaded groups are taken back
// and the failure is said.
TEST_F(KeyBundleFlowTest, ALoadThatCannotBeSavedSaysSoAndLeavesTheGroups) {
    AddGroup(1, "bundled");
    AnswerPassword(QStringLiteral("Backup2030"), CBackupPassDialog::kSetMode);
    ui::FileDialogs::SetNextPath(QString::fromStdString((docs / "keys.kgt").string()));
    // Makes the bundle that both passes of the loop load; the table is then replaced by group 2
    // alone.
    app::MakeKeyBundle(nullptr, {0});
    core::ClearGroupTable();
    AddGroup(2, "kept");
    const core::GroupTable before = core::TheGroupTable();
    // The disk-full pass runs first: the store key removed in the second pass stays removed, so in
    // the reverse order both passes would fail for want of the key.
    for (const bool diskFull : {true, false}) {
        SCOPED_TRACE(diskFull ? "disk full" : "no store key");
        ResetMessages();
        AnswerLoad(true, QStringLiteral("Backup2030"));
        ui::FileDialogs::SetNextPath(QString::fromStdString((docs / "keys.kgt").string()));
        // The fault lives in an optional so it is undone when the iteration ends, and is only set
        // in the disk-full pass.
        std::optional<platform::ScopedFault> full;
        if (diskFull) {
            // Makes the first write fail with DiskFull.
            full.emplace(platform::FaultPoint::Write, 0, platform::FileResult::DiskFull);
        } else {
            // Removes the stored login password value, so the loaded groups cannot be saved.
            ASSERT_EQ(platform::DeleteValue(platform::ProfileSectionKey(u"Login"), u"pw"),
                      platform::RegistryResult::kSuccess);
        }
        // Both failures give message 297, and the table is the copy taken before, so the loaded
        // groups were taken back.
        EXPECT_FALSE(app::LoadKeyBundle(nullptr));
        EXPECT_EQ(Shown(), Strings({297}));
        EXPECT_TRUE(core::TheGroupTable() == before);
        EXPECT_EQ(FilesIn(docs), std::vector<std::string>{"keys.kgt"});
    }
}

TEST_F(KeyBundleFlowTest, CancellingTheWarningTheFileOrThePasswordChangesNothing) {
    AddGroup(1, "kept");
    const core::GroupTable before = core::TheGroupTable();
    // Cancelling the warning ends the load before the file dialog opens.
    AnswerLoad(false);
    EXPECT_FALSE(app::LoadKeyBundle(nullptr));
    EXPECT_TRUE(ui::FileDialogs::Records().empty());

    ResetMessages();
    // OK on the warning with no path queued: the scripted file dialog returns nothing. No password
    // handler is queued, because the load stops first.
    OnNextModal([](QWidget& alert) { ClickControl(alert, core::IDOK); });
    EXPECT_FALSE(app::LoadKeyBundle(nullptr)); // no path: the file dialog was cancelled
    EXPECT_EQ(ui::FileDialogs::Records().size(), 1u);

    ResetMessages();
    // The password dialog is cancelled, so the load fails although a path was given.
    AnswerLoad(true, std::nullopt);
    ui::FileDialogs::SetNextPath(QString::fromStdString((docs / "nowhere/keys.kgt").string()));
    EXPECT_FALSE(app::LoadKeyBundle(nullptr));

    ResetMessages();
    // Cancelling the set-mode password ends the save before the save dialog.
    AnswerPassword(std::nullopt, CBackupPassDialog::kSetMode);
    app::MakeKeyBundle(nullptr, {0});
    EXPECT_TRUE(ui::FileDialogs::Records().empty());

    ResetMessages();
    AnswerPassword(QStringLiteral("pw"), CBackupPassDialog::kSetMode);
    app::MakeKeyBundle(nullptr, {0}); // no path: the save dialog was cancelled
    EXPECT_EQ(ui::FileDialogs::Records().size(), 1u);

    // No step showed a message, changed the table or wrote a file into docs.
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(core::TheGroupTable() == before);
    EXPECT_TRUE(FilesIn(docs).empty());
}

} // namespace
} // namespace kestrum::test
