// The screen-saver watch: a thread that, while Settings scrMode is 1 (also when absent) and the
// screen saver runs, asks the UI thread to quit, which ends the dialog that a command shows and the
// rest of the run. It reads only the published window ids and never touches a widget.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kestrum::app {

class CKestrumApp;
class ScreenSaverState;

inline constexpr std::chrono::milliseconds kWatchInterval{1000};

// The pause between two rounds of the watch.
class WatchPacer {
public:
    virtual ~WatchPacer() = default;
    // Returns after one interval, or early once Wake has been called.
    virtual void Pause() = 0;
    // Ends the pause that runs now and every later one at once.
    virtual void Wake() = 0;
};

// kWatchInterval between rounds; Wake lets the end of the process wait for no round.
class IntervalPacer : public WatchPacer {
public:
    explicit IntervalPacer(std::chrono::milliseconds interval = kWatchInterval) : interval_(interval) {}
    void Pause() override;
    void Wake() override;

private:
    std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
};

// What one round did.
enum ScreenSaverRoundResult : int {
    kRoundRuleOff = 0,       // scrMode is not 1
    kRoundNoScreenSaver = 1, // the screen saver does not run
    kRoundNothingShown = 2,  // it runs, but neither a main window nor a visible current dialog is set
    kRoundQuitPosted = 3,    // a quit request went to the UI thread
};

// One round after the pause: reads scrMode afresh, asks the screen saver, posts the quit.
int ScreenSaverWatchRound(ScreenSaverState& saver);

// The thread body: rounds until watchStop is set (tested before the first pause and after every
// round); returns 0.
int ScreenSaverWatch(CKestrumApp& app);

} // namespace kestrum::app
