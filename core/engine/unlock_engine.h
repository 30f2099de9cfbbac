// CAesDec: the unlock engine's working object, with the words that the progress host reads while
// the worker runs (percent, stage, kind, workerDone) and the temporary view's plain copy.
#pragma once

#include <atomic>
#include <string>

#include "core/archive/folder_archiver.h"
#include "core/cipher/cipher_context.h"
#include "core/engine/progress_host.h"

namespace kestrum::core {

enum UnlockKind : int {
    kUnlockKindNone = 0,
    kUnlockKindFile = 1,
    kUnlockKindFolder = 2,
};

enum UnlockStage : int {
    kUnlockNotStarted = 0,
    kUnlockDecrypting = 1,
    kUnlockUnWhitening = 2,
    kUnlockUnpacking = 3,
};

class CAesDec {
public:
    // The cipher area clears both cancel flags and starts with zero counters.
    CAesDec() = default;
    CAesDec(const CAesDec&) = delete;
    CAesDec& operator=(const CAesDec&) = delete;

    void EnterStage(int next) {
        stage = next;
        if (stages != nullptr) {
            stages->EnterStage(next);
        }
    }

    void ResetJob() {
        percent = 0;
        stage = kUnlockNotStarted;
        kind = kUnlockKindNone;
        workerDone = 0;
        archiver.unpackCancel = 0;
        plainFolderMade = false;
    }

    std::atomic<int> percent{0};
    std::atomic<int> stage{kUnlockNotStarted};
    std::atomic<int> kind{kUnlockKindNone};
    std::atomic<int> workerDone{0};
    CipherContext cipher;
    FolderArchiver archiver;
    // The plain copy that DecryptForTempView made.
    std::u16string temporaryFile;
    // Worker only: the plain folder did not exist before this job's unpacking made it, so a failed
    // job may remove it.
    bool plainFolderMade = false;
    ProgressStages* stages = nullptr;
};

} // namespace kestrum::core
