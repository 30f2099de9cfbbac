// DirectWriter: writes a new file front to back without filling the page cache. For a large output,
// whole pieces go to the disk by direct I/O from two writer threads while the caller fills the next,
// so a large output waits neither for the page cache's copy nor, later, for its flush. A small
// output, the last bytes that are no whole sector, and every file system without direct I/O go
// through the page cache as File::Write does.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/file.h"
#include "platform/file_result.h"
#include "platform/large_buffer.h"

namespace kestrum::platform {

class DirectWriter {
public:
    // `file` is open for writing, empty and at its start, and stays open: Finish comes before its
    // Close. `expectedBytes` is how much will be written, reserved at once for a large output (a disk
    // without room for it fails the first Write); below kDirectFromBytes every Write simply goes to
    // the file.
    DirectWriter(File& file, std::uint64_t expectedBytes);
    // Waits for the pieces in flight; what was written and not finished stays on the disk as it is.
    ~DirectWriter();
    DirectWriter(const DirectWriter&) = delete;
    DirectWriter& operator=(const DirectWriter&) = delete;

    // Bytes taken; fewer than asked on an error (see LastError). A piece already on its way that
    // fails shows in a later call or in Finish. Counted by the Write fault point as File::Write is.
    std::size_t Write(const void* data, std::size_t count);
    // Writes what is left and waits for every piece; false when anything failed. The file's position
    // is then its end.
    [[nodiscard]] bool Finish();
    // For a caller that makes its bytes in place, when direct(): room for up to `count` bytes in the
    // piece being filled (count is cut to what fits), nullptr on an error. The bytes made there are
    // taken by Commit as Write takes them.
    [[nodiscard]] std::uint8_t* Room(std::size_t& count);
    [[nodiscard]] bool Commit(std::size_t count);
    [[nodiscard]] FileResult LastError() const;
    // Whether pieces go out by direct I/O (for tests; the bytes are the same either way).
    bool direct() const { return direct_; }

    static constexpr std::size_t kPieceBytes = std::size_t{4} << 20;
    static constexpr std::uint64_t kDirectFromBytes = 4 * kPieceBytes;

private:
    struct Queued {
        LargeBuffer bytes;
        std::size_t count;
        std::int64_t offset;
    };

    [[nodiscard]] bool NextPiece();
    // Counts `count` bytes placed at the end of the filling piece; a full piece goes to the writers.
    [[nodiscard]] bool Placed(std::size_t count);
    [[nodiscard]] bool Queue(std::size_t count);
    void WriterLoop();
    [[nodiscard]] bool WriteAt(const std::uint8_t* data, std::size_t count, std::int64_t offset);
    void Fail(FileResult error);

    File& file_;
    bool direct_ = false;
    std::int64_t reserved_ = 0;
    bool finished_ = false;
    // The caller's side: the piece being filled, how full it is, and where it goes in the file.
    LargeBuffer filling_;
    std::size_t filled_ = 0;
    std::int64_t offset_ = 0;
    int pieces_ = 0;

    // Shared with the writer thread.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Queued> queued_;
    std::deque<LargeBuffer> spare_;
    bool stopping_ = false;
    FileResult error_ = FileResult::Ok;
    std::thread writers_[2];
};

} // namespace kestrum::platform
