// Runs one engine job modally: the job's worker on its own thread under a progress dialog that
// polls the job's percent every 300 ms and offers Cancel. Qt-free, so the engines stay so.
#pragma once

#include <functional>

namespace kestrum::core {

// Told by the worker when it moves to the next stage of its job (1, 2, 3); lets a test host
// cancel at a chosen stage. Called on the worker's thread.
class ProgressStages {
public:
    virtual void EnterStage(int stage) = 0;

protected:
    ~ProgressStages() = default;
};

struct ProgressJob {
    // The dialog template whose fixed texts the dialog shows (135 lock, 133 unlock, 152 change
    // of group).
    int templateId = 0;
    // String number of the caption set at run time (161 "Lock", 178 "Unlock"); 0 keeps the
    // template's own caption.
    int captionId = 0;
    // Control id of the progress bar (1015, 1012).
    int barId = 0;
    // The job; runs on the worker thread and leaves its outcome in the engine's own state.
    std::function<void(ProgressStages&)> work;
    // 0..100 from the job's atomic counters; read on the host's thread while the worker runs.
    std::function<int()> percent;
    // Raises the job's cancel words; called once, on the host's thread, while the worker runs.
    std::function<void()> cancel;
};

// How RunJob ended. In every case but kProgressNoThread the worker has run and been joined.
enum [[nodiscard]] ProgressRunResult : int{
    kProgressFinished = 1,
    kProgressCancelled = 2,
    // A quit request ended the dialog; the job still ran to its end.
    kProgressQuit = -1,
    // The worker thread could not be started; the job did not run, which is a failure.
    kProgressNoThread = -2,
};

class ProgressHost {
public:
    virtual ~ProgressHost() = default;

    // Returns only after the worker has ended; a ProgressRunResult.
    [[nodiscard]] virtual int RunJob(const ProgressJob& job) = 0;
};

} // namespace kestrum::core
