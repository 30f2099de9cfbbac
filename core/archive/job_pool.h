// Threads that run queued jobs, each thread with a state of its own, while the caller goes on and
// waits for each job when it needs its result.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kestrum::core::zip {

// Job has a `bool done`, set here once `run` has given it its result; State is made by each thread
// before its first job and kept for the next ones.
template <typename Job, typename State> class JobPool {
public:
    using Run = std::function<void(Job&, State&)>;

    explicit JobPool(Run run) : run_(std::move(run)) {}
    // Jobs not yet begun are dropped, as nobody waits for them any more; those running end, and the
    // threads are joined.
    ~JobPool() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            queue_.clear();
        }
        queued_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    // Starts up to `workers` threads, as many as the system gives; false when not one could start
    // (the caller then runs the jobs itself).
    [[nodiscard]] bool Start(unsigned workers) {
        for (unsigned i = 0; i < workers; ++i) {
            try {
                threads_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        return !threads_.empty();
    }

    void Submit(std::shared_ptr<Job> job) {
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
        }
        queued_.notify_one();
    }

    void Wait(const Job& job) {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&job] { return job.done; });
    }

private:
    void Work() {
        State state;
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) {
                    return;
                }
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            run_(*job, state);
            {
                const std::lock_guard lock(mutex_);
                job->done = true;
            }
            finished_.notify_all();
        }
    }

    Run run_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace kestrum::core::zip
