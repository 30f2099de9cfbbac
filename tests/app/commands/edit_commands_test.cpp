// /edit and /editpro behind the menu gate: the key-management dialog as main window, a group made there
// locks a file in the next run, and a key store that cannot be read ends the command after the notice.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/commands/edit_commands.h"
#include "app/commands/item_commands.h"
#include "app/edit_gid/edit_gid.h"
#include "app/edit_gid/edit_gid_pro.h"
#include "app/login_gate/store_notice.h"
#include "core/groups/group_store.h"
#include "core/groups/group_table.h"
#include "tests/app/commands/item_command_fixture.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

// The buttons carry their control id as object name, so the id's decimal text is what finds them.
void Click(QWidget& window, int id) {
    window.findChild<QPushButton*>(QString::number(id))->click();
}

TEST_F(ItemCommandTest, AGroupMadeInEditLocksAFile) {
    std::uint64_t mainWindowWhileOpen = 0;
    // The timer fires only once RunEdit's modal loop is running, so the active modal widget is the
    // edit dialog.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<app::CEditGid*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        mainWindowWhileOpen = ui::ModalRunner::MainWindowId();
        // This is queued before kNewGroup is clicked, so it fires inside the modal that the click
        // opens, fills field 1002 with the new group's name and accepts it.
        QTimer::singleShot(0, [] {
            QWidget* ask = QApplication::activeModalWidget();
            ask->findChild<QLineEdit*>(QStringLiteral("1002"))->setText(QStringLiteral("first"));
            Click(*ask, core::IDOK);
        });
        // A new group first, then OK: the dialog returns IDOK only after the group exists.
        Click(*dialog, app::CEditGid::kNewGroup);
        Click(*dialog, core::IDOK);
    });

    // RunEdit hands back the dialog's own result.
    EXPECT_EQ(app::RunEdit(application, commandLine), core::IDOK);
    // Proves the dialog ran as the main window and not as a current dialog.
    EXPECT_NE(mainWindowWhileOpen, 0u);
    EXPECT_EQ(application.commandDone, 0);
    // Exactly one slot is in use, and it holds the group named in the nested prompt.
    ASSERT_EQ(core::CountUsedSlots(), 1u);
    EXPECT_EQ(core::GroupNameText(core::TheGroupTable()[0]), "first");

    // Closing the main-window dialog asked the run to end; clearing that lets the following
    // encrypt act as the next run.
    ui::ModalRunner::ClearQuit();
    WriteFile(docs / "report.txt", "plain");
    app::RunEncrypt(application, Paths({docs / "report.txt"}));
    // Slot 0 is the group made in the dialog, so it opens the new locked file.
    EXPECT_EQ(OpeningSlot(docs / "report_txt.kvt"), 0u);
}

// Closing the folder dialog without OK makes RunEditPro return IDCANCEL.
TEST_F(ItemCommandTest, EditProRunsTheFolderDialogAsMainWindow) {
    AddGroup(0);
    bool sawDialog = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<app::CEditGidPro*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        sawDialog = ui::ModalRunner::MainWindowId() != 0;
        dialog->close();
    });
    EXPECT_EQ(app::RunEditPro(application, commandLine), core::IDCANCEL);
    EXPECT_TRUE(sawDialog);
}

TEST_F(ItemCommandTest, AStoreThatCannotBeReadEndsEditAfterTheNotice) {
    app::ResetStoreNotice();
    ui::MessageBoxes::SetScripted(true);
    // 64 bytes of 0x80 stand where the group store belongs, so it cannot be read.
    WriteFile(fs::path(core::GroupStoreFilePath()), std::string(64, '\x80'));
    // The state claims the store is current, so the command goes on to read it.
    application.GroupStoreState = core::kStoreCurrent;
    bool dialogOpened = false;
    QTimer::singleShot(0, [&] {
        if (qobject_cast<app::CEditGid*>(QApplication::activeModalWidget()) != nullptr) {
            dialogOpened = true;
            QApplication::activeModalWidget()->close();
        }
    });

    // RunEdit returns 0, not a dialog result, when the store cannot be read.
    EXPECT_EQ(app::RunEdit(application, commandLine), 0);
    // Lets the queued timer run; if the dialog had been shown, it would have set the flag while
    // open.
    QApplication::processEvents();

    EXPECT_FALSE(dialogOpened);
    // Scripted message boxes are only recorded, and exactly one notice was shown.
    ASSERT_EQ(ui::MessageBoxes::Records().size(), 1u);
    // Only the first 20 units of the kept-store notice are compared, so any text after them may
    // differ.
    EXPECT_TRUE(ui::MessageBoxes::Records()[0].text.startsWith(ui::LoadString(app::kStringStoreKept).left(20)));
    EXPECT_FALSE(app::GroupChangesWillBeSaved(application.commandDone));
}

} // namespace
} // namespace kestrum::test
