/*
 * Keeps a fixed set of helper threads parked on started_. RunShares publishes a job and bumps
 * round_, and each helper runs its own share once per round. The caller runs share 0 itself, then
 * waits on finished_ until running_ reaches zero. All the shared fields change under mutex_.
 */
#include "core/format/body_threads.h"

#include <algorithm>
#include <system_error>

namespace kestrum::core::detail {

unsigned BodyThreads::HelpersFor(std::uint64_t bodyBytes) {
    if (bodyBytes < 2 * kShareBytes) {
        return 0;
    }
    // hardware_concurrency may return 0, which, like a single core, gives no helpers; eight cores
    // give three.
    const unsigned cores = std::thread::hardware_concurrency();
    // Beyond four shares the disk or the page cache limits an unlock, not the cipher.
    return cores > 1 ? std::min(cores, kMostShares) - 1 : 0;
}

BodyThreads::BodyThreads(unsigned helpers) {
    helpers_.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            helpers_.emplace_back(&BodyThreads::Help, this, i + 1);
        } catch (const std::system_error&) {
            break;
        }
    }
}

BodyThreads::~BodyThreads() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    started_.notify_all();
    for (auto& helper : helpers_) {
        helper.join();
    }
}

void BodyThreads::RunShares(const std::function<void(unsigned share)>& job) {
    if (helpers_.empty()) {
        job(0);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        job_ = &job;
        running_ = static_cast<unsigned>(helpers_.size());
        // A new round number lets each helper tell this job from one it already ran.
        ++round_;
    }
    started_.notify_all();
    job(0);
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return running_ == 0; });
    job_ = nullptr;
}

void BodyThreads::Help(unsigned share) {
    std::uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    while (true) {
        started_.wait(lock, [&] { return round_ != seen || stopping_; });
        // A stop with no new round ends the thread; a round posted before the stop still runs.
        if (round_ == seen) {
            return;
        }
        seen = round_;
        const auto* job = job_;
        lock.unlock();
        (*job)(share);
        lock.lock();
        if (--running_ == 0) {
            finished_.notify_one();
        }
    }
}

} // namespace kestrum::core::detail
