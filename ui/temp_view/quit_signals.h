// While a temporary view is open, SIGTERM and SIGHUP (the terminal closed, the session ending) do
// not end the process at once: they reach the event loop, which ends the run as a quit request
// does, so that the view writes back its last changes and removes its plain copy first.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kestrum::ui {

class QuitSignals : public QObject {
public:
    // onSignal runs on the thread of this object's event loop.
    explicit QuitSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    // The handling the signals had before comes back.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace kestrum::ui
