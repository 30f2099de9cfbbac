/*
 * Maps a progress job's template id to its dialog class and runs that dialog modally. The run's
 * result becomes a progress code.
 */
#include "ui/engine_progress/engine_progress.h"

#include "ui/modal_runner.h"

namespace kestrum::ui {

CEncryptProgress::CEncryptProgress(const core::ProgressJob& job, ThreadStarter starter)
    : ProgressDialog(job, std::move(starter)) {}

CDecryptProgress::CDecryptProgress(const core::ProgressJob& job, ThreadStarter starter)
    : ProgressDialog(job, std::move(starter)) {}

CChangeGroupProgress::CChangeGroupProgress(const core::ProgressJob& job, ThreadStarter starter)
    : ProgressDialog(job, std::move(starter)) {}

std::unique_ptr<ProgressDialog> MakeEngineProgressDialog(const core::ProgressJob& job, ThreadStarter starter) {
    switch (job.templateId) {
    case CEncryptProgress::kTemplate:
        return std::make_unique<CEncryptProgress>(job, std::move(starter));
    case CDecryptProgress::kTemplate:
        return std::make_unique<CDecryptProgress>(job, std::move(starter));
    case CChangeGroupProgress::kTemplate:
        return std::make_unique<CChangeGroupProgress>(job, std::move(starter));
    default:
        // An unknown template id still gets the plain ProgressDialog.
        return std::make_unique<ProgressDialog>(job, std::move(starter));
    }
}

EngineProgressHost::EngineProgressHost(ThreadStarter starter) : starter_(std::move(starter)) {}

int EngineProgressHost::RunJob(const core::ProgressJob& job) {
    const std::unique_ptr<ProgressDialog> dialog = MakeEngineProgressDialog(job, starter_);
    const int result = ModalRunner::Run(*dialog);
    // A failed thread wins over every other outcome, then a quit, then cancel or finish.
    if (dialog->threadFailed()) {
        return core::kProgressNoThread;
    }
    if (result == core::kEndedByQuit) {
        return core::kProgressQuit;
    }
    return dialog->cancelRequested() ? core::kProgressCancelled : core::kProgressFinished;
}

} // namespace kestrum::ui
