// EngineWords: the words every engine's progress host reads while the worker runs (percent, kind,
// stage, workerDone) and the stage observer the worker tells as it moves on.
#pragma once

#include <atomic>

#include "core/engine/progress_host.h"
#include "core/format/cancel_flags.h"

namespace kestrum::core {

class EngineWords {
public:
    EngineWords(const EngineWords&) = delete;
    EngineWords& operator=(const EngineWords&) = delete;

    // Sets the stage and tells the host's observer, which may cancel there.
    void EnterStage(int next) {
        stage = next;
        if (stages != nullptr) {
            stages->EnterStage(next);
        }
    }

    // 0..100, shown by the host.
    std::atomic<int> percent{0};
    // Every engine's kinds and stages start at 0: none, not started.
    std::atomic<int> kind{0};
    std::atomic<int> stage{0};
    // 1 when the worker has ended: the host may close.
    std::atomic<int> workerDone{0};
    // The observer of the host that runs the worker; none when the job runs on its caller's
    // thread (the temporary view's write-back).
    ProgressStages* stages = nullptr;

protected:
    EngineWords() = default;
    ~EngineWords() = default;

    // The words of a job not yet started; a Cancel meant for an earlier job must not stop this one.
    void ResetWords() {
        percent = 0;
        kind = 0;
        stage = 0;
        workerDone = 0;
        EncryptCancelFlag = false;
        DecryptCancelFlag = false;
    }
};

} // namespace kestrum::core
