// The outcome of a Kestrum run, which becomes the program's exit status: the steps that fail note it
// where they tell the user, so that an installer or a script sees what the user saw.
#pragma once

namespace kestrum::app {

enum KestrumExitStatus : int {
    kExitDone = 0,
    kExitFailed = 1,       // the command, or the saving of the groups, failed; the user has been told
    kExitNeedsDisplay = 2, // the command shows windows and no display was found
};

// A step of this run failed.
void NoteCommandFailed();
// kExitFailed once any step failed, else kExitDone.
[[nodiscard]] int RunExitStatus();
// As at the start of a process. For tests.
void ResetRunOutcome();

} // namespace kestrum::app
