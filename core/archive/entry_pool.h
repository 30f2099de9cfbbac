// The jobs that worker threads run ahead of the archive writer, which appends their output in order:
// small file entries read and deflated, and the blocks of large ones deflated. Each file job holds
// its source open until a worker has read it.
#pragma once

#include <vector>

#include "core/archive/entry_data.h"
#include "core/archive/job_pool.h"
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

// A job's work, on whichever thread runs it.
void RunEntryJob(EntryJob& job, EntryWorkArea& area);

using EntryPool = JobPool<EntryJob, EntryWorkArea>;

} // namespace kestrum::core::zip
