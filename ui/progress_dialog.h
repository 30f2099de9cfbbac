// The modal dialog that runs one engine job: the worker on its own thread, the bar moved every
// 300 ms, Cancel raising the job's cancel words, and no end before the worker has been joined.
#pragma once

#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "core/engine/progress_host.h"
#include "ui/kestrum_dialog.h"

class QProgressBar;
class QPushButton;

namespace kestrum::ui {

// Starts a thread running the function; throws std::system_error when none can be started.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;
ThreadStarter DefaultThreadStarter();

class ProgressDialog : public KestrumDialog {
    Q_OBJECT

public:
    ProgressDialog(const core::ProgressJob& job, ThreadStarter starter);
    ~ProgressDialog() override;

    // True when the worker could not be started; the dialog then ended at once.
    bool threadFailed() const { return threadFailed_; }
    bool cancelRequested() const { return cancelRequested_; }

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;
    void EndForQuit() override;
    void showEvent(QShowEvent* event) override;

private:
    class NoStages;

    void Tick();

    const core::ProgressJob& job_;
    ThreadStarter starter_;
    QProgressBar* bar_ = nullptr;
    QPushButton* stop_ = nullptr;
    QTimer timer_;
    std::thread worker_;
    std::atomic<bool> workerDone_{false};
    bool threadFailed_ = false;
    bool cancelRequested_ = false;
    bool quitting_ = false;
};

} // namespace kestrum::ui
