// The launcher's application object: the update runs on a worker thread while the application's thread
// waits for it and shows the worker's warning boxes.
#pragma once

#include <QApplication>
#include <memory>
#include <thread>

namespace kestrum::update {

enum UpdatesExitCode : int {
    kUpdatesExitDone = 0,        // installed, settings carried over
    kUpdatesExitFailed = 1,      // not installed, or the installer failed
    kUpdatesExitNotRestored = 2, // installed, but the settings could not be put back (the copy is kept aside)
};

class CKestrumUpdatesApp {
public:
    explicit CKestrumUpdatesApp(char** argv);
    ~CKestrumUpdatesApp();
    CKestrumUpdatesApp(const CKestrumUpdatesApp&) = delete;
    CKestrumUpdatesApp& operator=(const CKestrumUpdatesApp&) = delete;

    // Starts RunUpdate on the worker thread and waits for it; the process's exit code.
    int InitInstance();

private:
    // QApplication keeps a reference to its argument count, which must live as long as it does.
    int qtArgc_ = 1;
    std::unique_ptr<QApplication> qt_;
    std::thread worker_;
};

} // namespace kestrum::update
