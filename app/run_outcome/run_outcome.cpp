#include "app/run_outcome/run_outcome.h"

namespace kestrum::app {

namespace {

// UI thread only: the engines' workers return codes and the UI thread reports them.
bool failed = false;

} // namespace

void NoteCommandFailed() {
    failed = true;
}

int RunExitStatus() {
    return failed ? kExitFailed : kExitDone;
}

void ResetRunOutcome() {
    failed = false;
}

} // namespace kestrum::app
