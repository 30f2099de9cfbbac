/*
 * Runs each progress job synchronously and records a Run for it. A pending thread failure skips
 * the work entirely. Otherwise a Stages object logs every stage the work enters and cancels once
 * at the chosen stage, and a pending quit overrides the finished or cancelled result.
 */
#include "tests/support/fake_progress_host.h"

namespace kestrum::test {

namespace {

class Stages : public core::ProgressStages {
public:
    Stages(const core::ProgressJob& job, FakeProgressHost::Run& run, int cancelAt)
        : job_(job), run_(run), cancelAt_(cancelAt) {}

    void EnterStage(int stage) override {
        run_.stages.push_back(stage);
        if (stage == cancelAt_) {
            Cancel();
        }
    }

    void Cancel() {
        // Calls the job's cancel at most once, and only if the job has one.
        if (!run_.cancelled && job_.cancel) {
            run_.cancelled = true;
            job_.cancel();
        }
    }

private:
    const core::ProgressJob& job_;
    FakeProgressHost::Run& run_;
    int cancelAt_;
};

} // namespace

int FakeProgressHost::RunJob(const core::ProgressJob& job) {
    Run run;
    run.templateId = job.templateId;
    run.captionId = job.captionId;
    run.barId = job.barId;
    if (failNext_) {
        failNext_ = false;
        run.result = core::kProgressNoThread;
        runs_.push_back(run);
        return run.result;
    }
    Stages stages(job, run, cancelAtStage_);
    // Stage 0 cancels before the work starts.
    if (cancelAtStage_ == 0) {
        stages.Cancel();
    }
    if (job.work) {
        job.work(stages);
    }
    if (job.percent) {
        run.percentAtEnd = job.percent();
    }
    if (quitNext_) {
        quitNext_ = false;
        run.result = core::kProgressQuit;
    } else {
        run.result = run.cancelled ? core::kProgressCancelled : core::kProgressFinished;
    }
    runs_.push_back(run);
    return run.result;
}

} // namespace kestrum::test
