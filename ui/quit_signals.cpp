/*
 * Turns SIGTERM and SIGHUP into a call on the UI thread through a self-pipe. The handler writes
 * one byte, and a QSocketNotifier on the read end wakes the event loop, drains the pipe and calls
 * the callback of the newest live QuitSignals. Only the outermost object creates the pipe and
 * installs the handlers; inner ones just take over the callback, so objects must be destroyed in
 * reverse order of creation.
 */
#include "ui/quit_signals.h"

#include <QSocketNotifier>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>

namespace kestrum::ui {

namespace {

constexpr std::array<int, 2> kSignals = {SIGTERM, SIGHUP};

// The write end is all the handler touches: a byte per signal, nothing else is async-signal-safe.
int selfPipe[2] = {-1, -1};
struct sigaction previous[kSignals.size()];
// The newest live object, UI thread only.
QuitSignals* innermost = nullptr;

void OnSignal(int number) {
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(selfPipe[1], &byte, 1);
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)), outer_(innermost) {
    innermost = this;
    // If pipe2 fails, the object gets no notifier and no handlers, and the signals keep their
    // previous disposition.
    if (outer_ != nullptr || ::pipe2(selfPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    notifier_ = new QSocketNotifier(selfPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [] {
        char bytes[16];
        // The read end is non-blocking, so the loop drains every pending byte and stops; several
        // signals give one callback.
        while (::read(selfPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (innermost != nullptr && innermost->onSignal_) {
            innermost->onSignal_();
        }
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &action, &previous[i]);
    }
}

QuitSignals::~QuitSignals() {
    innermost = outer_;
    if (notifier_ == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &previous[i], nullptr);
    }
    delete notifier_;
    ::close(selfPipe[0]);
    ::close(selfPipe[1]);
    selfPipe[0] = selfPipe[1] = -1;
}

} // namespace kestrum::ui
