// A desktop without a real viewer for the temporary-view tests: the test decides whether an
// application is associated and whether the copy is held, and feeds the watch its events one by
// one, waiting each time until the watch is idle again.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "core/tempview/view_desktop.h"

namespace kestrum::core::test {

class ScriptedEvents : public WatchEvents {
public:
    WatchEvent Next() override {
        std::unique_lock lock(mutex_);
        waiting_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return stopped_ || !queue_.empty(); });
        waiting_ = false;
        if (stopped_) {
            return WatchEvent::Stopped;
        }
        const WatchEvent event = queue_.front();
        queue_.pop_front();
        return event;
    }
    void StopWatchingViewer() override {
        std::lock_guard lock(mutex_);
        viewerUnwatched_ = true;
    }
    void Stop() override {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

    void Push(WatchEvent event) {
        std::lock_guard lock(mutex_);
        queue_.push_back(event);
        changed_.notify_all();
    }
    // The watch waits for its next event with nothing queued.
    bool Idle() {
        std::lock_guard lock(mutex_);
        return waiting_ && queue_.empty();
    }
    // The watch has taken every queued event and is busy with the last one.
    bool Busy() {
        std::lock_guard lock(mutex_);
        return !waiting_ && queue_.empty();
    }
    // Blocks until Idle() or `ended()`; false after the guard time (the test then fails).
    bool WaitIdle(const std::function<bool()>& ended) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::unique_lock lock(mutex_);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waiting_ && queue_.empty()) {
                return true;
            }
            lock.unlock();
            if (ended()) {
                return true;
            }
            lock.lock();
            changed_.wait_for(lock, std::chrono::milliseconds(5));
        }
        return false;
    }
    bool viewerUnwatched() {
        std::lock_guard lock(mutex_);
        return viewerUnwatched_;
    }
    bool stopped() {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<WatchEvent> queue_;
    bool waiting_ = false;
    bool stopped_ = false;
    bool viewerUnwatched_ = false;
};

class ScriptedDesktop : public ViewDesktop {
public:
    OpenedViewer Open(const std::u16string& file) override {
        opened = file;
        held.store(holdOnOpen.load());
        return {associated, nullptr};
    }
    bool IsHeld(const std::u16string&) override { return held.load(); }
    bool IsFolderInUse(const std::u16string&) override { return folderInUse.load(); }
    std::unique_ptr<WatchEvents> Watch(const std::u16string&, ChildProcess*) override {
        auto made = std::make_unique<ScriptedEvents>();
        events = made.get();
        return made;
    }

    bool associated = true;
    std::atomic<bool> holdOnOpen{false};
    std::atomic<bool> held{false};
    std::atomic<bool> folderInUse{false};
    std::u16string opened;
    ScriptedEvents* events = nullptr;
};

} // namespace kestrum::core::test
