// CAesEnc: the lock engine's working object, with the words that the progress host reads while
// the worker runs (percent, kind, stage, workerDone) and the cancel words it raises.
#pragma once

#include <atomic>

#include "core/archive/folder_archiver.h"
#include "core/cipher/cipher_context.h"
#include "core/engine/progress_host.h"

namespace kestrum::core {

// What is being locked.
enum LockKind : int {
    kLockKindNone = 0,
    kLockKindFile = 1,
    kLockKindFolder = 2,
};

// Stages: a file goes 1 whitening, 2 encrypting; a folder 1 packing, 2 whitening, 3 encrypting.
enum LockStage : int {
    kLockNotStarted = 0,
    kLockFileWhitening = 1,
    kLockFileEncrypting = 2,
    kLockFolderPacking = 1,
    kLockFolderWhitening = 2,
    kLockFolderEncrypting = 3,
};

class CAesEnc {
public:
    // The cipher area clears both cancel flags and starts with zero counters.
    CAesEnc() = default;
    CAesEnc(const CAesEnc&) = delete;
    CAesEnc& operator=(const CAesEnc&) = delete;

    // Sets the stage and tells the host's observer, which may cancel there.
    void EnterStage(int next) {
        stage = next;
        if (stages != nullptr) {
            stages->EnterStage(next);
        }
    }

    // Back to a job not yet started; called by the owner before each job.
    void ResetJob() {
        percent = 0;
        kind = kLockKindNone;
        stage = kLockNotStarted;
        workerDone = 0;
        cancelRequested = 0;
        archiver.packCancel = 0;
    }

    CipherContext cipher;
    FolderArchiver archiver;
    std::atomic<int> percent{0};
    std::atomic<int> kind{kLockKindNone};
    std::atomic<int> stage{kLockNotStarted};
    std::atomic<int> workerDone{0};
    std::atomic<int> cancelRequested{0};
    // The observer of the host that runs the worker; none when the job runs on its caller's
    // thread (the temporary view's write-back).
    ProgressStages* stages = nullptr;
};

} // namespace kestrum::core
