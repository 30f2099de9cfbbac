// CGroupConf: the change-of-group engine's working object, with the words that the progress
// dialog reads while the worker runs (percent, kind, stage, workerDone, decrypted) and the cancel
// word it raises.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/cipher/cipher_context.h"
#include "core/engine/progress_host.h"
#include "core/format/lock_header.h"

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

class CGroupConf {
public:
    // The cipher area clears both cancel flags and starts with zero counters.
    CGroupConf() = default;
    CGroupConf(const CGroupConf&) = delete;
    CGroupConf& operator=(const CGroupConf&) = delete;

    // Sets the stage and tells the host's observer, which may cancel there.
    void EnterStage(int next) {
        stage = next;
        if (stages != nullptr) {
            stages->EnterStage(next);
        }
    }

    // Back to a job not yet started; called before each job.
    void ResetJob() {
        percent = 0;
        kind = kChangeKindNone;
        stage = kChangeStageNone;
        workerDone = 0;
        cancelRequested = 0;
        decrypted = 0;
        plainPath.clear();
    }

    CipherContext cipher;
    // 0..100, shown by the dialog.
    std::atomic<int> percent{0};
    std::atomic<int> kind{kChangeKindNone};
    std::atomic<int> stage{kChangeStageNone};
    // 1 when the worker has ended: the dialog may close.
    std::atomic<int> workerDone{0};
    // Set by Cancel.
    std::atomic<int> cancelRequested{0};
    // 1 once the item was decrypted: the outcome is then reported as a failure to lock.
    std::atomic<int> decrypted{0};

    // Worker only: the decrypted copy (ChGp/<plain name>, or the job's Zip/<name>.zip), and the
    // item's header times, which the new locked item keeps.
    std::u16string plainPath;
    HeaderTimes itemTimes;
    ProgressStages* stages = nullptr;
};

} // namespace kestrum::core
