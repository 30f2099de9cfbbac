// SIGTERM and SIGHUP (the terminal closed, the session ending) do not end the process at once: they
// reach the event loop of whatever window runs, which ends the run as a quit request does, so that
// the program saves what was confirmed and cleans up first.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kestrum::ui {

class QuitSignals : public QObject {
public:
    // onSignal runs on the thread of this object's event loop. While several are alive (a program's
    // and a dialog's), the newest one's onSignal is the one that runs.
    explicit QuitSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    // The previous one takes the signals again; after the first, the handling they had before.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    std::function<void()> onSignal_;
    QuitSignals* outer_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kestrum::ui
