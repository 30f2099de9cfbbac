/*
 * Runs each progress job under a modal ProgressDialog and turns how it ended into a progress
 * result.
 */
#include "ui/qt_progress_host.h"

#include "ui/modal_runner.h"

namespace kestrum::ui {

QtProgressHost::QtProgressHost(ThreadStarter starter) : starter_(std::move(starter)) {}

int QtProgressHost::RunJob(const core::ProgressJob& job) {
    ProgressDialog dialog(job, starter_);
    const int result = ModalRunner::Run(dialog);
    // Checked first, because a thread failure ends the dialog with IDOK, which would otherwise
    // read as finished.
    if (dialog.threadFailed()) {
        return core::kProgressNoThread;
    }
    if (result == core::kEndedByQuit) {
        return core::kProgressQuit;
    }
    return dialog.cancelRequested() ? core::kProgressCancelled : core::kProgressFinished;
}

} // namespace kestrum::ui
