// The Qt progress host: a job runs to its end on its own thread, Cancel ends the dialog only
// after the worker has stopped, a quit lets the job finish, and a thread that cannot start is a
// failure.
#include <QAccessible>
#include <QApplication>
#include <QProgressBar>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <system_error>
#include <thread>

#include "core/engine/progress_host.h"
#include "tests/ui/ui_test_support.h"
#include "ui/modal_runner.h"
#include "ui/qt_progress_host.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

using namespace std::chrono_literals;

// A job that counts to a total, stopping early when its cancel word is raised.
struct CountingJob {
    // Atomic because the worker increments it while percent reads it on the UI thread.
    std::atomic<int> done{0};
    std::atomic<bool> cancelWord{false};
    std::atomic<bool> workerStopped{false};
    // Stays -1 if the work never runs; otherwise 1 or 0 depending on whether the work ran on the
    // UI thread.
    std::atomic<int> workerThreadMatchesUi{-1};
    // Captured when the job object is built, on the test's thread.
    std::thread::id uiThread = std::this_thread::get_id();
    int total = 10;
    // With total 10 and a 20 ms step, an uncancelled job works for at least 200 ms, long enough
    // for the dialog to be shown and clicked.
    std::chrono::milliseconds step = 20ms;
    // When true, the loop keeps going after total is reached and ends only once cancel raises the
    // word.
    bool waitForCancel = false;

    core::ProgressJob Job() {
        core::ProgressJob job;
        job.templateId = 135;
        job.captionId = 161;
        job.barId = 1015;
        job.work = [this](core::ProgressStages& stages) {
            workerThreadMatchesUi = std::this_thread::get_id() == uiThread ? 1 : 0;
            stages.EnterStage(1);
            // Checks the cancel word before each step, so a cancel costs at most one more step
            // before the closing sleep.
            while (!cancelWord.load() && (waitForCancel || done.load() < total)) {
                std::this_thread::sleep_for(step);
                // Capped at total so percent never goes past 100 while waitForCancel keeps the
                // loop running.
                if (done.load() < total) {
                    ++done;
                }
            }
            // A worker that takes its time to notice the cancel and clean up.
            std::this_thread::sleep_for(4 * step);
            workerStopped = true;
        };
        // For example, 4 of 10 steps done gives 4 * 100 / 10 = 40.
        job.percent = [this] { return done.load() * 100 / total; };
        job.cancel = [this] { cancelWord = true; };
        return job;
    }
};

// Counts the windows shown while it lives.
class ShowSpy : public QObject {
public:
    // The filter is application-wide, so it is removed in the destructor to keep later tests from
    // being counted.
    ShowSpy() { qApp->installEventFilter(this); }
    ~ShowSpy() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only top-level windows are counted; show events of child widgets are ignored.
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            ++shown;
        }
        // Returns false so each event still reaches its widget.
        return false;
    }
};

TEST_F(UiTest, AJobRunsToItsEndOnAWorkerThread) {
    CountingJob counting;
    const core::ProgressJob job = counting.Job();
    // With English strings, caption 161 reads "Lock".
    ui::ScopedStringLanguage english(1033);
    QString caption;
    QString barName;
    int lastBar = -1;
    OnNextModal([&](QWidget& dialog) {
        caption = dialog.windowTitle();
        // The bar is found by its object name, which matches the job's barId.
        auto* bar = dialog.findChild<QProgressBar*>(QStringLiteral("1015"));
        ASSERT_NE(bar, nullptr);
        // A screen reader names the bar by the text above it and reads its value from the bar.
        barName = QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name);
        QObject::connect(bar, &QProgressBar::valueChanged, [&lastBar](int value) { lastBar = value; });
    });
    ui::QtProgressHost host;
    // RunJob returns only once the worker has finished, so workerStopped is already true when it
    // is read.
    EXPECT_EQ(host.RunJob(job), core::kProgressFinished);
    EXPECT_TRUE(counting.workerStopped.load());
    EXPECT_EQ(counting.done.load(), counting.total);
    EXPECT_EQ(counting.workerThreadMatchesUi.load(), 0);
    EXPECT_EQ(caption, QStringLiteral("Lock"));
    EXPECT_EQ(barName, ui::TemplateText(135, "text"));
    EXPECT_FALSE(barName.isEmpty());
    // The last value the bar reports is the job's final percent, 10 * 100 / 10 = 100.
    EXPECT_EQ(lastBar, 100);
}

TEST_F(UiTest, ACancelledJobEndsOnlyAfterItsWorkerStopped) {
    CountingJob counting;
    counting.waitForCancel = true;
    const core::ProgressJob job = counting.Job();
    bool stillOpenAfterCancel = false;
    OnNextModal([&](QWidget& dialog) {
        ClickControl(dialog, core::IDCANCEL);
        // Read right after the click: the worker takes four more steps to stop, and the dialog is
        // expected to be open during that time.
        stillOpenAfterCancel = dialog.isVisible();
    });
    ui::QtProgressHost host;
    EXPECT_EQ(host.RunJob(job), core::kProgressCancelled);
    EXPECT_TRUE(counting.cancelWord.load());
    EXPECT_TRUE(counting.workerStopped.load());
    EXPECT_TRUE(stillOpenAfterCancel);
}

TEST_F(UiTest, EscapeAndTheCloseBoxCancelToo) {
    // Pass 0 cancels with Escape, pass 1 with the close box; each pass gets a fresh job and host.
    for (int way = 0; way < 2; ++way) {
        CountingJob counting;
        counting.waitForCancel = true;
        const core::ProgressJob job = counting.Job();
        OnNextModal([way](QWidget& dialog) {
            if (way == 0) {
                PressKey(dialog, Qt::Key_Escape);
            } else {
                CloseBox(dialog);
            }
        });
        ui::QtProgressHost host;
        EXPECT_EQ(host.RunJob(job), core::kProgressCancelled) << way;
        EXPECT_TRUE(counting.workerStopped.load()) << way;
    }
}

// A quit does not call cancel: the job counts to its total and RunJob returns kProgressQuit.
TEST_F(UiTest, AQuitDuringAJobLetsItRunToItsEnd) {
    CountingJob counting;
    const core::ProgressJob job = counting.Job();
    OnNextModal([](QWidget&) { ui::ModalRunner::RequestQuit(); });
    ui::QtProgressHost host;
    EXPECT_EQ(host.RunJob(job), core::kProgressQuit);
    EXPECT_FALSE(counting.cancelWord.load());
    EXPECT_TRUE(counting.workerStopped.load());
    EXPECT_EQ(counting.done.load(), counting.total);
}

TEST_F(UiTest, AJobStartedAfterAQuitStillRunsUnseen) {
    CountingJob counting;
    const core::ProgressJob job = counting.Job();
    ui::ModalRunner::RequestQuit();
    // Installed before RunJob so that any window the host shows would be counted.
    ShowSpy spy;
    ui::QtProgressHost host;
    EXPECT_EQ(host.RunJob(job), core::kProgressQuit);
    EXPECT_EQ(counting.done.load(), counting.total);
    EXPECT_TRUE(counting.workerStopped.load());
    EXPECT_EQ(spy.shown, 0);
}

TEST_F(UiTest, AThreadThatCannotStartIsAFailureAndTheJobDoesNotRun) {
    CountingJob counting;
    const core::ProgressJob job = counting.Job();
    // The host is given a thread factory that throws the same std::system_error std::thread throws
    // when it cannot start a thread; RunJob reports kProgressNoThread and the work never runs, so
    // workerThreadMatchesUi stays -1.
    ui::QtProgressHost host([](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    EXPECT_EQ(host.RunJob(job), core::kProgressNoThread);
    EXPECT_EQ(counting.workerThreadMatchesUi.load(), -1);
    EXPECT_EQ(counting.done.load(), 0);
}

} // namespace
} // namespace kestrum::test
