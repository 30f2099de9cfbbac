// The quit rules of the modal runner and the window ids it publishes for the screen-saver watch.
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "tests/ui/ui_test_support.h"
#include "ui/kestrum_dialog.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"

namespace kestrum::test {
namespace {

using core::DialogRole;
using ui::KestrumDialog;
using ui::ModalRunner;

// A dialog that notes whether its initialisation ran, whether it was shown and destroyed.
class ProbeDialog : public KestrumDialog {
public:
    // The flags below are set by the overrides and read after the run has returned, so each test
    // can tell which stages a dialog went through.
    ProbeDialog() : KestrumDialog(1, 100, 50, Keys::Standard) {}
    bool initialised = false;
    bool shown = false;
    bool destroyed = false;

protected:
    // Returns true, so the runner proceeds as it would for a dialog that initialised normally; the
    // flag shows initialisation still runs when a quit is already pending.
    bool InitDialog() override {
        initialised = true;
        return true;
    }
    // Records the show and then hands the event to the base class, so the dialog's own show
    // handling still happens.
    void showEvent(QShowEvent* event) override {
        shown = true;
        KestrumDialog::showEvent(event);
    }
    void OnDestroy() override { destroyed = true; }
};

// RunWith calls the lambda while the dialog runs; a quit requested there makes the run return -1
// and still calls OnDestroy.
TEST_F(UiTest, AQuitEndsTheRunningDialogWithMinusOne) {
    ProbeDialog dialog;
    const int result = RunWith(dialog, [](KestrumDialog&) { ModalRunner::RequestQuit(); });
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(dialog.destroyed);
}

// The quit is not cleared between runs: both passes see it, initialise, are never shown, are
// destroyed and return -1.
TEST_F(UiTest, DialogsAfterAQuitRunTheirInitialisationThenEndAtOnce) {
    ModalRunner::RequestQuit();
    for (int i = 0; i < 2; ++i) {
        ProbeDialog later;
        EXPECT_EQ(ModalRunner::Run(later), -1);
        EXPECT_TRUE(later.initialised);
        EXPECT_FALSE(later.shown);
        EXPECT_TRUE(later.destroyed);
    }
}

// PostQuit is called on a thread other than the UI thread; the run still ends with -1 and the quit
// stays set afterwards.
TEST_F(UiTest, AQuitPostedFromAnotherThreadEndsTheDialog) {
    ProbeDialog dialog;
    std::thread watch;
    const int result =
        RunWith(dialog, [&watch](KestrumDialog&) { watch = std::thread([] { ModalRunner::PostQuit(); }); });
    // The thread is started inside the callback and must be joined before `watch` is destroyed, or
    // std::terminate is called.
    watch.join();
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(ModalRunner::QuitRequested());
}

// The posted quit is already pending when Run starts, so the dialog initialises but is never
// shown.
TEST_F(UiTest, AQuitPostedBeforeADialogOpensEndsItUnseen) {
    std::thread watch([] { ModalRunner::PostQuit(); });
    watch.join();
    ProbeDialog dialog;
    EXPECT_EQ(ModalRunner::Run(dialog), -1);
    EXPECT_TRUE(dialog.initialised);
    EXPECT_FALSE(dialog.shown);
}

// A main-window run publishes the dialog's window id while it runs, returns 2 when closed, resets
// the id to 0 and leaves a quit set, which ends the next run at once.
TEST_F(UiTest, EndingTheMainWindowEndsTheRun) {
    ProbeDialog main;
    std::uint64_t published = 0;
    const int result = RunWith(
        main,
        [&published](KestrumDialog& d) {
            published = ModalRunner::MainWindowId();
            d.close();
        },
        DialogRole::MainWindow);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(published, main.windowId());
    EXPECT_EQ(ModalRunner::MainWindowId(), 0u);
    EXPECT_TRUE(ModalRunner::QuitRequested());
    ProbeDialog next;
    EXPECT_EQ(ModalRunner::Run(next), -1);
    EXPECT_TRUE(next.initialised);
}

// A current dialog's id and visibility are published while it is shown and cleared after, and
// closing it does not request a quit.
TEST_F(UiTest, ACurrentDialogIsPublishedWhileItIsShown) {
    ProbeDialog current;
    bool visibleWhileShown = false;
    std::uint64_t published = 0;
    RunWith(
        current,
        [&](KestrumDialog& d) {
            published = ModalRunner::CurrentDialogId();
            visibleWhileShown = ModalRunner::CurrentDialogVisible();
            d.close();
        },
        DialogRole::CurrentDialog);
    EXPECT_EQ(published, current.windowId());
    EXPECT_TRUE(visibleWhileShown);
    EXPECT_EQ(ModalRunner::CurrentDialogId(), 0u);
    EXPECT_FALSE(ModalRunner::CurrentDialogVisible());
    EXPECT_FALSE(ModalRunner::QuitRequested());
}

// OnNextModal acts on the message box opened inside the outer run; the quit there makes the box
// answer kNoAnswer and also ends the outer dialog with -1.
TEST_F(UiTest, AQuitInANestedBoxEndsTheDialogUnderneathToo) {
    ProbeDialog outer;
    // Starts at 99 so that a ShowText call that never returned an answer would be seen.
    int boxAnswer = 99;
    const int result = RunWith(outer, [&boxAnswer](KestrumDialog&) {
        OnNextModal([](QWidget&) { ModalRunner::RequestQuit(); });
        boxAnswer = ui::MessageBoxes::ShowText(QStringLiteral("nested"), core::MB_OKCANCEL);
    });
    EXPECT_EQ(boxAnswer, core::kNoAnswer);
    EXPECT_EQ(result, -1);
}

// The quit of a closed main window ends the command's windows; what the end of the run has to say (a
// failed save) is still shown. A termination (SIGTERM, SIGHUP) keeps every later box from waiting.
TEST_F(UiTest, TheEndOfTheCommandClearsItsQuitButNotATermination) {
    // Scripted boxes leave records; the loop reads the last record's shown field.
    ui::MessageBoxes::SetScripted(true);
    for (const bool terminated : {false, true}) {
        SCOPED_TRACE(terminated ? "terminated" : "main window closed");
        // Clears whatever the previous pass left, so each pass starts without a quit.
        ModalRunner::ClearQuit();
        ProbeDialog main;
        RunWith(
            main, [](KestrumDialog& d) { d.close(); }, DialogRole::MainWindow);
        if (terminated) {
            // Requested after the main window's quit, so both are set when EndOfCommand runs.
            ModalRunner::RequestTermination();
        }
        ModalRunner::EndOfCommand();
        EXPECT_EQ(ModalRunner::QuitRequested(), terminated);
        ui::MessageBoxes::ShowText(QStringLiteral("closing message"), core::MB_OK | core::MB_ICONWARNING);
        ASSERT_FALSE(ui::MessageBoxes::Records().empty());
        EXPECT_EQ(ui::MessageBoxes::Records().back().shown, !terminated);
    }
}

} // namespace
} // namespace kestrum::test
