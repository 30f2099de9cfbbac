#include "ui/progress_dialog.h"

#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <system_error>

#include "core/engine/engine_ui.h"
#include "ui/string_table.h"

namespace kestrum::ui {

namespace {

constexpr int kPollMilliseconds = 300;

} // namespace

// The dialog has nothing to do when the worker moves on; stages matter to test hosts only.
class ProgressDialog::NoStages : public core::ProgressStages {
public:
    void EnterStage(int) override {}
};

ThreadStarter DefaultThreadStarter() {
    return [](std::function<void()> body) { return std::thread(std::move(body)); };
}

ProgressDialog::ProgressDialog(const core::ProgressJob& job, ThreadStarter starter)
    : KestrumDialog(job.templateId, 235, 63, Keys::Standard), job_(job), starter_(std::move(starter)) {
    stop_ = AddButton(core::IDCANCEL, TemplateText(job.templateId, core::IDCANCEL), QRect(88, 42, 50, 14), true);
    bar_ = AddProgressBar(job.barId, QRect(7, 21, 221, 14));
    AddElidedStatic(0, TemplateText(job.templateId, "text"), QRect(88, 7, 147, 8));
    // The text above the bar is its caption; the bar itself gives its value.
    bar_->setAccessibleName(TemplateText(job.templateId, "text"));
    timer_.setInterval(kPollMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

ProgressDialog::~ProgressDialog() {
    // Only reached with a running worker if the dialog was never run to its end.
    if (worker_.joinable()) {
        worker_.join();
    }
}

bool ProgressDialog::InitDialog() {
    if (job_.captionId != 0) {
        SetCaptionString(job_.captionId);
    } else {
        SetCaptionText(TemplateText(job_.templateId, "caption"));
    }
    bar_->setValue(0);
    try {
        worker_ = starter_([this] {
            NoStages stages;
            job_.work(stages);
            workerDone_.store(true);
        });
    } catch (const std::system_error&) {
        threadFailed_ = true;
        EndDialog(core::IDOK);
        return false;
    }
    timer_.start();
    return true;
}

void ProgressDialog::showEvent(QShowEvent* event) {
    KestrumDialog::showEvent(event);
    // The job may have been started from a window in the background: come to the front.
    raise();
    activateWindow();
}

void ProgressDialog::Tick() {
    if (job_.percent) {
        bar_->setValue(std::clamp(job_.percent(), 0, 100));
    }
    if (!workerDone_.load()) {
        return;
    }
    timer_.stop();
    worker_.join();
    if (quitting_) {
        EndDialog(core::kEndedByQuit);
    } else if (cancelRequested_) {
        EndDialog(core::IDCANCEL);
    } else {
        EndDialog(core::IDOK);
    }
}

void ProgressDialog::OnCommand(int id) {
    // Stop (also Enter, Escape and the close box): raise the cancel words once and wait for the
    // worker to notice them; the dialog ends from the next poll after the worker has stopped.
    if (id != core::IDCANCEL || cancelRequested_) {
        return;
    }
    cancelRequested_ = true;
    stop_->setEnabled(false);
    if (job_.cancel) {
        job_.cancel();
    }
}

void ProgressDialog::EndForQuit() {
    // The job runs to its end; only then does the dialog end, with -1.
    quitting_ = true;
    stop_->setEnabled(false);
}

} // namespace kestrum::ui
