// Fakes for the start-up tests: a screen saver whose state the test sets, and a pacer that lets the
// screen-saver watch run one round only when the test says so.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/application/screen_saver_watch.h"
#include "app/screen_saver/screen_saver.h"

namespace kestrum::test {

class FakeScreenSaver : public app::ScreenSaverState {
public:
    bool IsRunning() override {
        ++asks;
        return running.load();
    }
    std::atomic<bool> running{false};
    std::atomic<int> asks{0};
};

class StepPacer : public app::WatchPacer {
public:
    void Pause() override {
        std::unique_lock lock(mutex_);
        ++pauses_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_ > 0 || woken_; });
        if (released_ > 0) {
            --released_;
        }
    }
    void Wake() override {
        std::lock_guard lock(mutex_);
        woken_ = true;
        changed_.notify_all();
    }
    // Lets `rounds` more rounds run.
    void Release(int rounds) {
        std::lock_guard lock(mutex_);
        released_ += rounds;
        changed_.notify_all();
    }
    // Waits until the watch has begun its `count`-th pause, so every round before it is complete.
    bool WaitForPauses(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return pauses_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int pauses_ = 0;
    int released_ = 0;
    bool woken_ = false;
};

} // namespace kestrum::test
