/*
 * Runs file-extraction jobs on worker threads, each with its own ArchiveReader opened by open_.
 * Jobs pass through one queue guarded by mutex_; queued_ wakes workers, and finished_ wakes
 * callers in Wait, which checks job.done under the same mutex.
 */
#include "core/archive/extract_pool.h"

#include "core/archive/pool_threads.h"

namespace kestrum::core::zip {

ExtractPool::~ExtractPool() {
    {
        const std::lock_guard lock(mutex_);
        // Queued jobs are dropped, so woken workers see stopping_ and exit; a job already running
        // finishes first.
        stopping_ = true;
        queue_.clear();
    }
    queued_.notify_all();
    JoinPoolThreads(threads_);
}

bool ExtractPool::Start(unsigned workers) {
    return StartPoolThreads(threads_, workers, [this] { Work(); });
}

void ExtractPool::Submit(const std::shared_ptr<FileJob>& job) {
    {
        const std::lock_guard lock(mutex_);
        queue_.push_back(job);
    }
    queued_.notify_one();
}

void ExtractPool::Wait(const FileJob& job) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&job] { return job.done; });
}

void ExtractPool::Work() {
    ArchiveReader reader;
    // A failed open does not end the worker: each job it takes gets that failure as its result, so
    // Wait still returns.
    const ArchiveResult opened = open_(reader);
    for (;;) {
        std::shared_ptr<FileJob> job;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        const ArchiveResult result =
            opened == ArchiveResult::Ok ? reader.ExtractFileInto(job->item, *job->folder, job->leaf) : opened;
        {
            const std::lock_guard lock(mutex_);
            job->result = result;
            job->done = true;
        }
        // Several callers may be waiting for different jobs on this one condition variable.
        finished_.notify_all();
    }
}

} // namespace kestrum::core::zip
