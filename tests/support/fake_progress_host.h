// A progress host for engine tests: runs each job on the calling thread, can cancel it when the
// worker enters a chosen stage, can refuse to start it, and records what it ran.
#pragma once

#include <vector>

#include "core/engine/progress_host.h"

namespace kestrum::test {

class FakeProgressHost : public core::ProgressHost {
public:
    struct Run {
        int templateId = 0;
        int captionId = 0;
        int barId = 0;
        std::vector<int> stages; // as the worker entered them
        bool cancelled = false;  // the job's cancel was called
        int percentAtEnd = -1;   // the job's percent once the worker had ended
        int result = 0;          // what RunJob returned
    };

    // Cancel when the worker enters this stage (0: before the worker starts). Applies to every
    // following job until changed; a negative stage never cancels.
    void CancelAtStage(int stage) { cancelAtStage_ = stage; }
    // The next job's thread "cannot start": the job does not run, RunJob answers kProgressNoThread.
    void FailNextThreadStart() { failNext_ = true; }
    // The next job ends as if a quit request had arrived while it ran (it still runs to its end).
    void QuitDuringNextJob() { quitNext_ = true; }

    int RunJob(const core::ProgressJob& job) override;

    const std::vector<Run>& runs() const { return runs_; }

private:
    int cancelAtStage_ = -1;
    bool failNext_ = false;
    bool quitNext_ = false;
    std::vector<Run> runs_;
};

} // namespace kestrum::test
