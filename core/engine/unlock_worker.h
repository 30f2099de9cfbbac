// The unlock job as the progress host runs it: the worker (decrypt and un-whiten in one pass into
// the job's work folder, place the plain file, unpack a locked folder), the clean-up of a failed unlock, the
// percent the dialog shows and its Cancel.
#pragma once

#include <cstdint>
#include <string>

#include "core/engine/job_folder.h"
#include "core/engine/progress_host.h"
#include "core/engine/unlock_engine.h"
#include "core/format/lock_header.h"

namespace kestrum::core {

// Codes of the unlock worker, besides those of UnlockToPlainFile, UnzipFolder and the placement.
enum [[nodiscard]] UnlockWorkerResult : int{
    kUnlockDone = 0,
    kUnlockCancelled = -15,
    kUnlockHeaderUnreadable = -36,
    // The job's work folders could not be made: like an output that cannot be created.
    kUnlockNoWorkFolder = -47,
    kUnlockNamesChanged = -69,
    kUnlockPathTooLong = -82,
};

// Codes the unlock messages list though no unlock step sets them.
// A target of that name exists: quiet, as on the lock side.
inline constexpr int kUnlockTargetExists = -13;
// A second cancel code (the whitening step's): shown like kUnlockCancelled.
inline constexpr int kUnlockCancelledInBody = -16;

// The dialog's template 133, caption string 178 "Unlock" and bar 1012, with the job below. Resets
// the engine's job words; the engine and LockJobState must outlive the run.
ProgressJob MakeUnlockProgressJob(CAesDec& engine);

// Worker thread: DecryptToTarget, then workerDone. Every work file is gone when it returns, and a
// failed unlock leaves no plain item behind.
void UnlockWorker(CAesDec& engine);

// Decrypts and un-whitens unlockSource with unlockKey (unlockDateFlag as keep flag) in one pass: a
// locked file into the job's work folder and placed at unlockTarget, a locked folder's archive into
// the job's Zip folder and unpacked into the plain folder.
[[nodiscard]] int DecryptToTarget(CAesDec& engine, JobFolders& folders);

// Unpacks the archive, deleted once read, into plainFolder: under a hidden name beside it, renamed
// into place once whole (-68 counts as whole), or moved into plainFolder file by file when it exists
// (the user agreed to replace it); a read-only file there is not replaced (-68).
[[nodiscard]] int UnpackIntoPlace(CAesDec& engine, JobJournal& journal, const std::u16string& archive,
                                  const std::u16string& plainFolder);

int UnlockProgressPoller(CAesDec& engine);

// Cancel: unpackCancel and DecryptCancelFlag.
void CancelUnlock(CAesDec& engine);

} // namespace kestrum::core
