#include "platform/direct_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "platform/fault_injection.h"

namespace kestrum::platform {

namespace {

// Direct I/O wants buffers, offsets and lengths in whole sectors; no disk of ours has larger ones.
constexpr std::size_t kSector = 4096;
// Two pieces written at once keep more of the disk's queue busy than one; with one filling and two
// waiting the caller rarely waits.
constexpr int kMostPieces = 5;

bool SetDirect(int fd, bool on) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
}

} // namespace

DirectWriter::DirectWriter(File& file, std::uint64_t expectedBytes) : file_(file) {
    // A file system without direct I/O refuses the flag; its writes then go through the page cache.
    direct_ = expectedBytes >= kDirectFromBytes && SetDirect(file_.Descriptor(), true);
    if (!direct_) {
        return;
    }
    // Writes inside the file's size need not extend it one after the other, so two go at once; a file
    // system that cannot reserve simply takes them in turn.
    const auto size = static_cast<off_t>(expectedBytes);
    if (::fallocate(file_.Descriptor(), 0, 0, size) == 0) {
        reserved_ = size;
    } else if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
        error_ = FileResultFromErrno(errno);
    }
    // A writer that cannot start fails the output: its pieces would never reach the disk.
    try {
        for (auto& writer : writers_) {
            writer = std::thread(&DirectWriter::WriterLoop, this);
        }
    } catch (const std::system_error&) {
        Fail(FileResult::Failed);
    }
}

DirectWriter::~DirectWriter() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (auto& writer : writers_) {
        if (writer.joinable()) {
            writer.join();
        }
    }
}

FileResult DirectWriter::LastError() const {
    if (!direct_) {
        return file_.LastError();
    }
    const std::lock_guard lock(mutex_);
    return error_;
}

void DirectWriter::Fail(FileResult error) {
    const std::lock_guard lock(mutex_);
    if (error_ == FileResult::Ok) {
        error_ = error;
    }
}

std::size_t DirectWriter::Write(const void* data, std::size_t count) {
    if (!direct_) {
        return file_.Write(data, count);
    }
    if (finished_ || LastError() != FileResult::Ok) {
        Fail(FileResult::Failed);
        return 0;
    }
    FileResult injected = FileResult::Ok;
    const std::size_t allowed = WriteAllowance(count, &injected);
    const auto* from = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < allowed) {
        if (!filling_ && !NextPiece()) {
            return done;
        }
        const std::size_t take = std::min(allowed - done, kPieceBytes - filled_);
        std::memcpy(filling_.get() + filled_, from + done, take);
        done += take;
        if (!Placed(take)) {
            return done;
        }
    }
    if (allowed < count) {
        Fail(injected);
    }
    return done;
}

std::uint8_t* DirectWriter::Room(std::size_t& count) {
    if (!direct_ || finished_ || LastError() != FileResult::Ok || (!filling_ && !NextPiece())) {
        return nullptr;
    }
    count = std::min(count, kPieceBytes - filled_);
    return filling_.get() + filled_;
}

bool DirectWriter::Commit(std::size_t count) {
    if (!filling_ || count > kPieceBytes - filled_) {
        Fail(FileResult::Failed);
        return false;
    }
    FileResult injected = FileResult::Ok;
    const std::size_t allowed = WriteAllowance(count, &injected);
    if (!Placed(allowed)) {
        return false;
    }
    if (allowed < count) {
        Fail(injected);
        return false;
    }
    return true;
}

bool DirectWriter::Placed(std::size_t count) {
    filled_ += count;
    return filled_ < kPieceBytes || Queue(kPieceBytes);
}

// A spare piece, or a new one while there are fewer than kMostPieces; otherwise waits for the disk.
bool DirectWriter::NextPiece() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !spare_.empty() || pieces_ < kMostPieces || error_ != FileResult::Ok; });
    if (error_ != FileResult::Ok) {
        return false;
    }
    if (!spare_.empty()) {
        filling_ = std::move(spare_.front());
        spare_.pop_front();
        return true;
    }
    filling_ = MakeLargeBuffer(kPieceBytes);
    if (!filling_) {
        error_ = FileResult::Failed;
        return false;
    }
    ++pieces_;
    return true;
}

// Sends the first `count` bytes of the filling piece, a whole number of sectors, to the writer.
bool DirectWriter::Queue(std::size_t count) {
    const std::lock_guard lock(mutex_);
    queued_.push_back({std::move(filling_), count, offset_});
    offset_ += static_cast<std::int64_t>(count);
    filled_ = 0;
    changed_.notify_all();
    return error_ == FileResult::Ok;
}

void DirectWriter::WriterLoop() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return !queued_.empty() || stopping_; });
        if (queued_.empty()) {
            return;
        }
        Queued piece = std::move(queued_.front());
        queued_.pop_front();
        // After a failure the rest is dropped: the output is given up anyway.
        if (error_ == FileResult::Ok) {
            lock.unlock();
            // A failure is kept by WriteAt for the caller's next call.
            (void)WriteAt(piece.bytes.get(), piece.count, piece.offset);
            lock.lock();
        }
        spare_.push_back(std::move(piece.bytes));
        changed_.notify_all();
    }
}

bool DirectWriter::WriteAt(const std::uint8_t* data, std::size_t count, std::int64_t offset) {
    const int fd = file_.Descriptor();
    std::size_t done = 0;
    while (done < count) {
        const auto n = ::pwrite(fd, data + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A file system that took the flag but refuses these sectors directly gets them, and every
        // later piece, through the page cache.
        if (n < 0 && errno == EINVAL && SetDirect(fd, false)) {
            continue;
        }
        Fail(n < 0 ? FileResultFromErrno(errno) : FileResult::DiskFull);
        return false;
    }
    return true;
}

bool DirectWriter::Finish() {
    if (!direct_) {
        return file_.LastError() == FileResult::Ok;
    }
    if (finished_) {
        return false;
    }
    finished_ = true;
    // The bytes after the last whole sector cannot go directly; they follow the pieces before them.
    std::uint8_t tail[kSector];
    const std::size_t whole = filled_ / kSector * kSector;
    const std::size_t tailBytes = filled_ - whole;
    if (tailBytes > 0) {
        std::memcpy(tail, filling_.get() + whole, tailBytes);
    }
    const std::int64_t tailOffset = offset_ + static_cast<std::int64_t>(whole);
    {
        const std::lock_guard lock(mutex_);
        if (whole > 0) {
            queued_.push_back({std::move(filling_), whole, offset_});
        }
        stopping_ = true;
    }
    changed_.notify_all();
    for (auto& writer : writers_) {
        if (writer.joinable()) {
            writer.join();
        }
    }
    bool written = LastError() == FileResult::Ok;
    if (written && tailBytes > 0) {
        written = SetDirect(file_.Descriptor(), false) && WriteAt(tail, tailBytes, tailOffset);
    }
    ::explicit_bzero(tail, sizeof tail);
    const auto end = static_cast<off_t>(tailOffset) + static_cast<off_t>(tailBytes);
    if (written && end < reserved_ && ::ftruncate(file_.Descriptor(), end) != 0) {
        written = false;
    }
    if (written && ::lseek(file_.Descriptor(), end, SEEK_SET) < 0) {
        written = false;
    }
    if (!written) {
        Fail(errno != 0 ? FileResultFromErrno(errno) : FileResult::Failed);
    }
    return written;
}

} // namespace kestrum::platform
