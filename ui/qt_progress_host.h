// The progress host of the programs: each job under a modal ProgressDialog.
#pragma once

#include "core/engine/progress_host.h"
#include "ui/progress_dialog.h"

namespace kestrum::ui {

class QtProgressHost : public core::ProgressHost {
public:
    explicit QtProgressHost(ThreadStarter starter = DefaultThreadStarter());

    int RunJob(const core::ProgressJob& job) override;

private:
    ThreadStarter starter_;
};

} // namespace kestrum::ui
