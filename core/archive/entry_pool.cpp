#include "core/archive/entry_pool.h"

#include "core/archive/pool_threads.h"

namespace kestrum::core::zip {

EntryPool::~EntryPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    JoinPoolThreads(threads_);
}

bool EntryPool::Start(unsigned workers) {
    return StartPoolThreads(threads_, workers, [this] { Work(); });
}

void EntryPool::Submit(const std::shared_ptr<EntryJob>& job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(job);
    }
    queued_.notify_one();
}

void EntryPool::Wait(const EntryJob& job) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&job] { return job.done; });
}

void EntryPool::Run(EntryJob& job, EntryWorkArea& area) {
    Deflater* deflater = job.deflated ? area.FreshDeflater() : nullptr;
    if (job.deflated && deflater == nullptr) {
        job.result = PumpResult::WriteFailed;
    } else if (job.block) {
        job.result = DeflateBlock(*deflater, job.dictionary, job.input, job.lastBlock, job.data)
                         ? PumpResult::Ok
                         : PumpResult::WriteFailed;
    } else {
        job.result = PumpEntry(
            job.source, deflater, area,
            [&job](const unsigned char* data, std::size_t size) {
                job.data.insert(job.data.end(), data, data + size);
                return true;
            },
            job.sums);
    }
    if (job.source.IsOpen()) {
        // Only read from; its close cannot lose data.
        (void)job.source.Close();
    }
}

void EntryPool::Work() {
    EntryWorkArea area;
    for (;;) {
        std::shared_ptr<EntryJob> job;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        Run(*job, area);
        {
            std::lock_guard lock(mutex_);
            job->done = true;
        }
        finished_.notify_all();
    }
}

} // namespace kestrum::core::zip
