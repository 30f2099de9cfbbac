// The unlock job as the progress host runs it: the worker (decrypt into the job's work folder,
// un-whiten into the plain target, unpack a locked folder), the clean-up of a failed unlock, the
// percent the dialog shows and its Cancel.
#pragma once

#include <cstdint>
#include <string>

#include "core/engine/job_folder.h"
#include "core/engine/progress_host.h"
#include "core/engine/unlock_engine.h"
#include "core/format/lock_header.h"

namespace kestrum::core {

// Codes of the unlock worker, besides those of DecryptFile, UnWhiten and UnzipFolder.
enum UnlockWorkerResult : int {
    kUnlockDone = 0,
    kUnlockWorkCopyUnreadable = -2,
    kUnlockCancelled = -15,
    kUnlockHeaderUnreadable = -36,
    // The job's work folders could not be made: like an output that cannot be created.
    kUnlockNoWorkFolder = -47,
    kUnlockNamesChanged = -69,
    kUnlockPathTooLong = -82,
};

// The dialog's template 133, caption string 178 "Unlock" and bar 1012, with the job below. Resets
// the engine's job words; the engine and LockJobState must outlive the run.
ProgressJob MakeUnlockProgressJob(CAesDec& engine);

// Worker thread: the Work copy's path, DecryptToTarget, then workerDone. Every work file is gone
// when it returns, and a failed unlock leaves no plain item behind.
void UnlockWorker(CAesDec& engine);

// Decrypts unlockSource with unlockKey (unlockDateFlag as keep flag) into workCopy and from there
// into unlockTarget: a locked file un-whitened straight into place, a locked folder's archive
// un-whitened into the job's Zip folder and unpacked into the plain folder.
int DecryptToTarget(CAesDec& engine, JobFolders& folders, const std::u16string& workCopy);

// Unpacks the archive into plainFolder: under a hidden name beside it, renamed into place once whole
// (-68 counts as whole), unless plainFolder exists (the user agreed to replace it), when the files
// are unpacked over it.
int UnpackIntoPlace(CAesDec& engine, JobJournal& journal, const std::u16string& archive,
                    const std::u16string& plainFolder);

// Stage 1: the header's times and attributes of unlockSource (attributes default to normal), then
// DecryptFile into the still whitened workCopy with unlockKey and unlockDateFlag as keep flag.
int DecryptToWorkCopy(CAesDec& engine, const std::u16string& workCopy, HeaderTimes& times, std::uint32_t& attributes);

int PollUnlockProgress(CAesDec& engine);

// Cancel: unpackCancel and DecryptCancelFlag.
void CancelUnlock(CAesDec& engine);

} // namespace kestrum::core
