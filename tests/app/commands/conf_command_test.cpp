// /conf: the settings dialog runs as the main window once the menu gate lets the command through; it and
// /send end silently when the gate does not.
#include "app/commands/conf_command.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/commands/send_command.h"
#include "app/settings/kestrum_config.h"
#include "tests/app/commands/item_command_fixture.h"
#include "ui/modal_runner.h"

namespace kestrum::test {
namespace {

TEST_F(ItemCommandTest, ConfRunsTheSettingsDialogAsMainWindow) {
    bool sawDialog = false;
    std::uint64_t mainWindowWhileOpen = 0;
    // A zero-delay timer fires once RunConf's modal loop runs, so it finds the open dialog. It
    // reads the main window id while the dialog is open and closes the dialog through the button
    // named after IDCANCEL.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<app::CKestrumConfig*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        sawDialog = true;
        mainWindowWhileOpen = ui::ModalRunner::MainWindowId();
        dialog->findChild<QPushButton*>(QString::number(core::IDCANCEL))->click();
    });

    // RunConf returns the dialog's result, here IDCANCEL.
    EXPECT_EQ(app::RunConf(application, commandLine), core::IDCANCEL);

    EXPECT_TRUE(sawDialog);
    EXPECT_NE(mainWindowWhileOpen, 0u);
    // The main window id is cleared once the dialog has closed.
    EXPECT_EQ(ui::ModalRunner::MainWindowId(), 0u);
    EXPECT_EQ(application.commandDone, 0);
}

TEST_F(ItemCommandTest, MenuCommandsEndSilentlyWhenTheTargetHoldsAnotherPassword) {
    // Makes the gate refuse, so neither handler may open a dialog.
    target.heldPasswordAnswer = 1;
    for (const auto handler : {app::RunConf, app::RunSend}) {
        // Reset for each handler, since each must set commandDone to 1 itself.
        application.commandDone = 0;
        bool dialogOpened = false;
        // Closes any modal that opened, so a wrongly opened dialog is recorded and cannot block
        // the test.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                dialogOpened = true;
                modal->close();
            }
        });

        EXPECT_EQ(handler(application, commandLine), app::kCommandDidNotRun);
        // Lets the pending timer fire now instead of during the next handler's run.
        QApplication::processEvents();

        EXPECT_FALSE(dialogOpened);
        EXPECT_EQ(application.commandDone, 1);
    }
}

} // namespace
} // namespace kestrum::test
