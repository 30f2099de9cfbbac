// CGroupConf: the change-of-group engine's working object, with the words that the progress
// dialog reads while the worker runs (those of EngineWords, and decrypted) and the cancel word it
// raises.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/cipher/cipher_context.h"
#include "core/engine/engine_words.h"
#include "core/format/lock_header.h"
#include "core/format/locked_file.h"

namespace kestrum::core {

enum ChangeKind : int {
    kChangeKindNone = 0,
    kChangeKindFile = 1,   // a locked file (.kvt)
    kChangeKindFolder = 2, // a locked folder (.kvc), whose archive is never unpacked
};

enum ChangeStage : int {
    kChangeStageNone = 0,
    kChangeDecrypting = 1,
    kChangeUnWhitening = 2,
    kChangeWhitening = 3,
    kChangeEncrypting = 4,
};

static_assert(kChangeKindNone == 0 && kChangeStageNone == 0, "EngineWords starts a job at 0");

class CGroupConf : public EngineWords {
public:
    // The cipher area clears both cancel flags and starts with zero counters.
    CGroupConf() = default;

    // Back to a job not yet started; called before each job.
    void ResetJob() {
        ResetWords();
        cancelRequested = 0;
        decrypted = 0;
        plainPath.clear();
        relock.Close();
    }

    CipherContext cipher;
    // The item's body from its decryption to its encryption with the new key.
    LockedFileRelock relock{cipher};
    // Set by Cancel.
    std::atomic<int> cancelRequested{0};
    // 1 once the item was decrypted: the outcome is then reported as a failure to lock.
    std::atomic<int> decrypted{0};

    // Worker only: the path a decrypted copy would have (ChGp/<plain name>, or the job's
    // Zip/<name>.zip), whose name the new header records, and the item's header times and
    // attributes, which the new locked item keeps.
    std::u16string plainPath;
    HeaderTimes itemTimes;
    std::uint32_t itemAttributes = 0;
};

} // namespace kestrum::core
