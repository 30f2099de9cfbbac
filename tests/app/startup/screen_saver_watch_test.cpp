// The screen-saver watch ends the main window or the visible current dialog of a run while Settings
// scrMode is 1 (or absent) and the screen saver runs, and nothing otherwise.
#include "app/application/screen_saver_watch.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

#include "app/application/kestrum_app.h"
#include "core/engine/engine_ui.h"
#include "platform/profile.h"
#include "tests/app/startup/fakes.h"
#include "tests/app/startup/startup_test_support.h"
#include "ui/kestrum_dialog.h"
#include "ui/modal_runner.h"

namespace kestrum::app {
namespace {

class WatchExitTest : public test::StartupTest {};

using core::DialogRole;

constexpr int kRounds = 3;
constexpr int kHung = -99;

struct WatchCase {
    const char* name;
    std::optional<int> scrMode;
    bool screenSaverRuns;
    DialogRole role;
    bool endedByWatch;
};

void PrintTo(const WatchCase& c, std::ostream* out) {
    *out << c.name;
}

class ScreenSaverWatchTest : public test::StartupTest, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(ScreenSaverWatchTest, EndsTheShownDialogOnlyUnderTheRule) {
    const WatchCase& c = GetParam();
    if (c.scrMode) {
        ASSERT_TRUE(platform::WriteProfileInt(u"Settings", u"scrMode", *c.scrMode));
    }
    test::FakeScreenSaver saver;
    saver.running = c.screenSaverRuns;
    test::StepPacer pacer;
    CKestrumApp app({.screenSaver = &saver, .watchPacer = &pacer});
    ASSERT_TRUE(app.StartScreenSaverWatch());

    ui::KestrumDialog dialog(0, 100, 40, ui::KestrumDialog::Keys::Standard);
    QTimer::singleShot(0, &dialog, [&] {
        // The watch's quit requests of these rounds are queued before the end below, so they win.
        const bool first = pacer.WaitForPauses(1);
        pacer.Release(kRounds);
        if (!first || !pacer.WaitForPauses(kRounds + 1)) {
            ADD_FAILURE() << "the watch did not run its rounds";
            dialog.done(kHung);
            return;
        }
        QTimer::singleShot(0, &dialog, [&dialog] {
            if (!ui::ModalRunner::QuitRequested()) {
                dialog.done(core::IDCANCEL);
            }
        });
    });
    const int result = ui::ModalRunner::Run(dialog, c.role);
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_FALSE(app.watchThread.joinable());

    EXPECT_EQ(result, c.endedByWatch ? core::kEndedByQuit : core::IDCANCEL);
    // The rule is looked at before the screen saver is asked.
    const bool ruleOn = c.scrMode.value_or(1) == 1;
    EXPECT_EQ(saver.asks.load() > 0, ruleOn);
}

INSTANTIATE_TEST_SUITE_P(Rule, ScreenSaverWatchTest,
                         ::testing::Values(WatchCase{"AbsentMeansOn", std::nullopt, true, DialogRole::MainWindow, true},
                                           WatchCase{"OnEndsMainWindow", 1, true, DialogRole::MainWindow, true},
                                           WatchCase{"OnEndsCurrentDialog", 1, true, DialogRole::CurrentDialog, true},
                                           WatchCase{"ModeTwoEndsNothing", 2, true, DialogRole::MainWindow, false},
                                           WatchCase{"ModeZeroEndsNothing", 0, true, DialogRole::CurrentDialog, false},
                                           WatchCase{"NoScreenSaver", 1, false, DialogRole::MainWindow, false},
                                           WatchCase{"PlainDialogIsNotEnded", 1, true, DialogRole::Plain, false}),
                         [](const ::testing::TestParamInfo<WatchCase>& info) { return std::string(info.param.name); });

// The end of the run waits for no round of the watch.
TEST_F(WatchExitTest, ExitInstanceEndsTheWatchInItsPause) {
    test::FakeScreenSaver saver;
    IntervalPacer pacer(std::chrono::hours(1));
    CKestrumApp app({.screenSaver = &saver, .watchPacer = &pacer});
    ASSERT_TRUE(app.StartScreenSaverWatch());
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_FALSE(app.watchThread.joinable());
    EXPECT_EQ(saver.asks.load(), 0);
}

} // namespace
} // namespace kestrum::app
