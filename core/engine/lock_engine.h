// CAesEnc: the lock engine's working object, with the words that the progress host reads while
// the worker runs (those of EngineWords) and the cancel words it raises.
#pragma once

#include <atomic>

#include "core/archive/folder_archiver.h"
#include "core/cipher/cipher_context.h"
#include "core/engine/engine_words.h"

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

static_assert(kLockKindNone == 0 && kLockNotStarted == 0, "EngineWords starts a job at 0");

class CAesEnc : public EngineWords {
public:
    // The cipher area clears both cancel flags and starts with zero counters.
    CAesEnc() = default;

    // Back to a job not yet started; called by the owner before each job.
    void ResetJob() {
        ResetWords();
        cancelRequested = 0;
        archiver.packCancel = 0;
    }

    CipherContext cipher;
    FolderArchiver archiver;
    std::atomic<int> cancelRequested{0};
};

} // namespace kestrum::core
