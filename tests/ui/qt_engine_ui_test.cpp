// The engine UI of the programs, as the engines call it.
#include <QLabel>
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"
#include "ui/qt_engine_ui.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

using namespace kestrum::core;

// The dialog's label "1038" holds the text up to its first newline; because it runs as the main
// window, closing it leaves a quit set and a later Message returns kNoAnswer without waiting.
TEST_F(UiTest, TheConvertedNamesReportAsMainWindowEndsTheRun) {
    ui::QtEngineUi engineUi;
    QString firstLine;
    OnNextModal([&firstLine](QWidget& dialog) {
        firstLine = dialog.findChild<QLabel*>(QStringLiteral("1038"))->text();
        ClickControl(dialog, IDOK);
    });
    // The report text is the folder, string 287, blank lines and then the converted names.
    engineUi.ShowConvertedNames(u"/home/u/photos\n" + engineUi.Text(287) + u"\n\n\nphotos/a_b", DialogRole::MainWindow);
    EXPECT_EQ(firstLine, QStringLiteral("/home/u/photos"));
    EXPECT_TRUE(ui::ModalRunner::QuitRequested());
    EXPECT_EQ(engineUi.Message(167, MB_OK | MB_ICONINFORMATION), kNoAnswer);
}

TEST_F(UiTest, TheMixedChoiceAndTheOverwriteAnswerReachTheEngine) {
    ui::QtEngineUi engineUi;
    // Clicking control 1061 is expected to yield kMixedUnlock.
    OnNextModal([](QWidget& dialog) { ClickControl(dialog, 1061); });
    EXPECT_EQ(engineUi.ChooseMixedAction(DialogRole::CurrentDialog), kMixedUnlock);
    OnNextModal([](QWidget& dialog) { ClickControl(dialog, IDOK); });
    EXPECT_EQ(engineUi.ConfirmOverwrite(), IDOK);
    // After a quit the choice dialog still initialises (choice 0) and closes at once.
    ui::ModalRunner::RequestQuit();
    EXPECT_EQ(engineUi.ChooseMixedAction(DialogRole::CurrentDialog), kMixedLock);
    // With the quit set, the overwrite question ends at once with -1.
    EXPECT_EQ(engineUi.ConfirmOverwrite(), -1);
}

TEST_F(UiTest, WithoutAPromptTheMemberPasswordIsCancelledAndZero) {
    ui::QtEngineUi withoutPrompt;
    PasswordBytes bytes;
    // Prefilled with 0xAA so that zeroing the buffer can be seen.
    bytes.fill(0xAA);
    EXPECT_EQ(withoutPrompt.AskMemberPassword(2, bytes), IDCANCEL);
    EXPECT_EQ(bytes, PasswordBytes{});

    // This prompt fills the buffer and then declines; the bytes must still come back all zero, so
    // nothing the prompt wrote reaches the caller on a cancel.
    ui::QtEngineUi declining([](int, PasswordBytes& out) {
        out.fill(0x55);
        return IDCANCEL;
    });
    EXPECT_EQ(declining.AskMemberPassword(2, bytes), IDCANCEL);
    EXPECT_EQ(bytes, PasswordBytes{});
}

} // namespace
} // namespace kestrum::test
