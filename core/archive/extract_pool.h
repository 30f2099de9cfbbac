// Threads that write the file entries of an archive, each through a reader of its own on the same
// archive, while the caller reads the entries and makes their folders in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/archive/archive_item.h"
#include "core/archive/archive_reader.h"
#include "platform/tree_walker.h"

namespace kestrum::core::zip {

// One file entry to write into its folder, which the job keeps open; the result is the job's once
// done is set.
struct FileJob {
    ArchiveItem item;
    std::shared_ptr<const platform::Folder> folder;
    std::string leaf;
    ArchiveResult result = ArchiveResult::Ok;
    bool done = false;
};

class ExtractPool {
public:
    // Opens the archive on a thread's own reader.
    using OpenArchive = std::function<ArchiveResult(ArchiveReader&)>;

    explicit ExtractPool(OpenArchive open) : open_(std::move(open)) {}
    // Jobs not yet begun are dropped; those running end, and the threads are joined.
    ~ExtractPool();
    ExtractPool(const ExtractPool&) = delete;
    ExtractPool& operator=(const ExtractPool&) = delete;

    // Starts up to `workers` threads; false when not one could start (the caller then works alone).
    [[nodiscard]] bool Start(unsigned workers);
    void Submit(const std::shared_ptr<FileJob>& job);
    void Wait(const FileJob& job);

private:
    void Work();

    OpenArchive open_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<FileJob>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace kestrum::core::zip
