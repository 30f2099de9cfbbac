// The notice that the key store cannot be read in this run and is kept as it is, so that nothing the
// run changes in the groups is saved; and the test the commands make before they claim a change.
#pragma once

namespace kestrum::app {

inline constexpr int kStringStoreKept = 420;

// Shows the notice naming the store file, at most once per process.
void TellStoreIsKeptOnce();

// True when what this run changes in the groups will be saved at its end. False, after the notice,
// when the store is kept or the run has been marked as saving nothing.
bool GroupChangesWillBeSaved(int commandDone);

// Lets the notice be shown again, as at the start of a process. For tests.
void ResetStoreNotice();

} // namespace kestrum::app
