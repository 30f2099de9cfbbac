// Worker threads that read and deflate small file entries, and deflate the blocks of large ones,
// ahead of the archive writer, which appends them in their order. Each file job holds its source
// open until a worker has read it.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/archive/entry_data.h"
#include "platform/file.h"

namespace kestrum::core::zip {

// A small file read and stored whole, or (block set) one block of a large file deflated.
struct EntryJob {
    platform::File source;
    bool deflated = false;
    bool block = false;
    bool lastBlock = false;
    std::vector<unsigned char> input;      // a block's bytes
    std::vector<unsigned char> dictionary; // the 32 KiB before them
    // Set by the worker; read by the writer after Wait.
    std::vector<unsigned char> data;
    EntrySums sums;
    PumpResult result = PumpResult::Ok;
    bool done = false;
};

class EntryPool {
public:
    EntryPool() = default;
    ~EntryPool(); // lets the workers finish the queued jobs, then joins them
    EntryPool(const EntryPool&) = delete;
    EntryPool& operator=(const EntryPool&) = delete;

    // Starts up to `workers` threads; false when not one could start (the caller works alone).
    [[nodiscard]] bool Start(unsigned workers);
    void Submit(const std::shared_ptr<EntryJob>& job);
    void Wait(const EntryJob& job);

    // A job's work, on whichever thread runs it.
    static void Run(EntryJob& job, EntryWorkArea& area);

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<EntryJob>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace kestrum::core::zip
