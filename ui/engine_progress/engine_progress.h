// The progress dialogs of the three engines - CEncryptProgress (lock, 135), CDecryptProgress (unlock, 133)
// and CChangeGroupProgress (change of group, 152) - and the progress host that runs each engine job in its own.
#pragma once

#include <memory>

#include "core/engine/progress_host.h"
#include "ui/progress_dialog.h"

namespace kestrum::ui {

// The job comes from MakeLockProgressJob: caption string 161 "Lock", bar 1015.
class CEncryptProgress : public ProgressDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 135;
    explicit CEncryptProgress(const core::ProgressJob& job, ThreadStarter starter = DefaultThreadStarter());
};

// The job comes from MakeUnlockProgressJob: caption string 178 "Unlock", bar 1012.
class CDecryptProgress : public ProgressDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 133;
    explicit CDecryptProgress(const core::ProgressJob& job, ThreadStarter starter = DefaultThreadStarter());
};

// The job comes from MakeChangeGroupProgressJob: the template's own caption, bar 1015.
class CChangeGroupProgress : public ProgressDialog {
    Q_OBJECT

public:
    static constexpr int kTemplate = 152;
    explicit CChangeGroupProgress(const core::ProgressJob& job, ThreadStarter starter = DefaultThreadStarter());
};

// The dialog of the job's template; a job of any other template gets the plain progress dialog.
std::unique_ptr<ProgressDialog> MakeEngineProgressDialog(const core::ProgressJob& job, ThreadStarter starter);

// Runs every engine job modally in its engine's dialog.
class EngineProgressHost : public core::ProgressHost {
public:
    explicit EngineProgressHost(ThreadStarter starter = DefaultThreadStarter());

    // A core::ProgressRunResult.
    int RunJob(const core::ProgressJob& job) override;

private:
    ThreadStarter starter_;
};

} // namespace kestrum::ui
