// /send: the member-key dialog runs as the main window once the menu gate lets the command through.
#include "app/commands/send_command.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/key_list/key_list_ctrl.h"
#include "app/member_key/add_member_dlg.h"
#include "tests/app/commands/item_command_fixture.h"
#include "ui/modal_runner.h"

namespace kestrum::test {
namespace {

// RunSend blocks while the dialog runs its own event loop, so the checks go in a zero-delay timer
// that fires inside that loop.
TEST_F(ItemCommandTest, SendRunsTheMemberKeyDialogAsMainWindowOverTheGroups) {
    AddGroup(1);
    AddGroup(2);
    // Start values that the timer overwrites, so a timer that never ran fails the checks below.
    int rows = -1;
    std::uint64_t mainWindowWhileOpen = 0;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<app::CAddMemberDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        rows = dialog->keyList().rowTotal();
        mainWindowWhileOpen = ui::ModalRunner::MainWindowId();
        // Closing the dialog rather than confirming it makes RunSend return IDCANCEL, and
        // commandDone stays 0.
        dialog->close();
    });

    EXPECT_EQ(app::RunSend(application, commandLine), core::IDCANCEL);

    EXPECT_EQ(rows, 2);
    EXPECT_NE(mainWindowWhileOpen, 0u);
    // The main window id is set only while the dialog is open and is back to 0 once RunSend
    // returns.
    EXPECT_EQ(ui::ModalRunner::MainWindowId(), 0u);
    EXPECT_EQ(application.commandDone, 0);
}

} // namespace
} // namespace kestrum::test
