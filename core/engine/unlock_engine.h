// CAesDec: the unlock engine's working object, with the words that the progress host reads while
// the worker runs (those of EngineWords) and the temporary view's plain copy.
#pragma once

#include <string>

#include "core/archive/folder_archiver.h"
#include "core/cipher/cipher_context.h"
#include "core/engine/engine_words.h"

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

static_assert(kUnlockKindNone == 0 && kUnlockNotStarted == 0, "EngineWords starts a job at 0");

class CAesDec : public EngineWords {
public:
    // The cipher area clears both cancel flags and starts with zero counters.
    CAesDec() = default;

    void ResetJob() {
        ResetWords();
        archiver.unpackCancel = 0;
    }

    CipherContext cipher;
    FolderArchiver archiver;
    // The plain copy that DecryptForTempView made.
    std::u16string temporaryFile;
};

} // namespace kestrum::core
