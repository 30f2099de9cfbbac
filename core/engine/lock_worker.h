// The lock job as the progress host runs it: the worker (pack, whiten, encrypt into the job's
// work folder, then place the result), the percent the dialog shows and its Cancel.
#pragma once

#include <string>

#include "core/engine/job_folder.h"
#include "core/engine/lock_engine.h"
#include "core/engine/progress_host.h"

namespace kestrum::core {

// Codes of the lock worker, besides those of PreWhiten, EncryptFile and ZipFolder.
enum [[nodiscard]] LockWorkerResult : int{
    kLockDone = 0,
    kLockSourceUnreadable = -2,
    kLockNoKey = -12,
    kLockCancelled = -15,
    kLockNotPlaced = -30,
    kLockPathTooLong = -65,
    kLockNamesConverted = -69,
    // The job's work folders could not be made: like an output that cannot be created.
    kLockNoWorkFolder = -35,
};

// The dialog's template 135, caption string 161 "Lock" and bar 1015, with the job below. Resets
// the engine's job words; the engine and LockJobState must outlive the run.
ProgressJob MakeLockProgressJob(CAesEnc& engine);

// Worker thread: LockToWork, then PlaceLockedFile, then workerDone. Every work file is gone when
// it returns.
void LockWorker(CAesEnc& engine);

// Locks lockSource into the job's work folder with lockGroupId; the result in lockResult.
void LockToWork(CAesEnc& engine, const JobFolders& folders, std::u16string& workOutput);

// Packs a folder into <zip>/<name>.zip first; then whitens and encrypts the file or the archive into
// output in one pass. Removes its archive; a failed output is left to the caller. The source's stamp
// as it was first read is left in lockSourceStamp, for the check before the source may go.
[[nodiscard]] int LockOneItem(CAesEnc& engine, const JobFolders& folders, const std::u16string& source,
                              const std::u16string& output, const char* keyText);

// Places the work output at lockTarget (an existing target only after lockOverwrite) unless the
// job was cancelled meanwhile, then wipes lockGroupId.
void PlaceLockedFile(CAesEnc& engine, const std::u16string& workOutput, JobJournal& journal);

// One poll: percent from the counters by kind and stage (100 once workerDone is set), stored.
int LockProgressPoller(CAesEnc& engine);

// Cancel: cancelRequested, packCancel and EncryptCancelFlag.
void CancelLock(CAesEnc& engine);

} // namespace kestrum::core
