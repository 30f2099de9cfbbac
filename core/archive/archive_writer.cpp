#include "core/archive/archive_writer.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <thread>

#include "core/archive/entry_data.h"
#include "core/archive/entry_name.h"
#include "core/archive/entry_pool.h"
#include "core/archive/minizip_io.h"
#include "core/archive/zip_conventions.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/file_attributes.h"
#include "platform/file_times.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/tree_walker.h"

namespace kestrum::core {

namespace {

struct EntryHeader {
    std::uint32_t dosDateTime = 0;
    std::uint32_t externalAttributes = 0;
    std::array<std::uint8_t, zip::kLocalTimestampFieldSize> localExtra{};
    std::array<std::uint8_t, zip::kCentralTimestampFieldSize> centralExtra{};
};

EntryHeader MakeHeader(const platform::FileTimes& times, std::uint32_t externalAttributes) {
    EntryHeader header;
    platform::SystemTime local;
    if (platform::FileTimeToLocalSystemTime(times.lastWrite, local)) {
        header.dosDateTime = zip::DosDateTimeOf(local);
    } else {
        header.dosDateTime = zip::DosDateTimeOf(platform::SystemTime{1980, 1, 0, 1, 0, 0, 0, 0});
    }
    header.externalAttributes = externalAttributes;
    const std::uint32_t modified = zip::UnixSecondsOf(times.lastWrite);
    header.localExtra =
        zip::LocalTimestampField(modified, zip::UnixSecondsOf(times.lastAccess), zip::UnixSecondsOf(times.creation));
    header.centralExtra = zip::CentralTimestampField(modified);
    return header;
}

// Files up to this size are read and deflated by the workers, their stored bytes held until the
// writer reaches them; larger ones stream through the writer, so memory stays bounded.
constexpr std::int64_t kPooledFileLimit = 1 << 20;
// Entries waiting to be written, at most.
constexpr std::size_t kMaxPending = 16;
// A larger file to deflate is cut into blocks of this size, deflated side by side into one stream;
// at most this many more than there are workers are in flight.
constexpr std::size_t kBlockBytes = 512 * 1024;
constexpr std::size_t kBlocksAhead = 2;
// What a block's deflater is primed with: the end of the block before, as far as a window reaches.
constexpr std::size_t kDictionaryBytes = 32 * 1024;

// A file entry whose data a worker is making, in archive order.
struct PendingEntry {
    zip::StoredName name;
    EntryHeader header;
    int method = 0;
    std::shared_ptr<zip::EntryJob> job;
};

} // namespace

struct ArchiveWriter::State {
    enum class Phase { Idle, Open, Failed, Closed };

    explicit State(unsigned workers) : workers(workers) {}

    zip::MinizipIoState io;
    zipFile archive = nullptr;
    Phase phase = Phase::Idle;
    zip::EntryWorkArea area; // the writer's own, for the entries it streams itself
    unsigned workers;
    std::unique_ptr<zip::EntryPool> pool; // started at the first small file, when workers > 0
    std::deque<PendingEntry> pending;
    bool fileFailed = false; // the failure that left the writer failed was a file entry's

    ArchiveResult Usable() const {
        switch (phase) {
        case Phase::Idle:
            return ArchiveResult::BadArgument;
        case Phase::Failed:
            return ArchiveResult::AlreadyFailed;
        case Phase::Closed:
            return ArchiveResult::AlreadyClosed;
        case Phase::Open:
            break;
        }
        return ArchiveResult::Ok;
    }

    ArchiveResult Fail(ArchiveResult result) {
        phase = Phase::Failed;
        return result;
    }

    zip::EntryPool* Pool() {
        if (!pool && workers > 0) {
            pool = std::make_unique<zip::EntryPool>(zip::RunEntryJob);
            if (!pool->Start(workers)) {
                workers = 0;
                pool.reset();
            }
        }
        return pool.get();
    }

    [[nodiscard]] bool BeginEntry(const zip::StoredName& name, const EntryHeader& header, int method) {
        zip_fileinfo info{};
        info.dosDate = header.dosDateTime;
        info.external_fa = header.externalAttributes;
        // Raw mode with level 0: the data is deflated here, and minizip adds no level bits to the
        // general-purpose flags, which stay 0.
        return zipOpenNewFileInZip4(archive, name.bytes.c_str(), &info, header.localExtra.data(),
                                    static_cast<uInt>(header.localExtra.size()), header.centralExtra.data(),
                                    static_cast<uInt>(header.centralExtra.size()), nullptr, method, 0, 1, -MAX_WBITS, 8,
                                    Z_DEFAULT_STRATEGY, nullptr, 0, zip::kVersionMadeBy, 0) == ZIP_OK;
    }

    [[nodiscard]] bool Put(const unsigned char* data, std::size_t size) {
        return size == 0 || zipWriteInFileInZip(archive, data, static_cast<unsigned>(size)) == ZIP_OK;
    }

    // One pending file entry into the archive; its worker must be done.
    ArchiveResult WriteEntry(const PendingEntry& entry) {
        const zip::EntryJob& job = *entry.job;
        fileFailed = true;
        if (!BeginEntry(entry.name, entry.header, entry.method)) {
            return Fail(ArchiveResult::WriteFailed);
        }
        if (job.result == zip::PumpResult::ReadFailed) {
            return Fail(ArchiveResult::ReadFailed);
        }
        if (job.result != zip::PumpResult::Ok || !Put(job.data.data(), job.data.size()) ||
            zipCloseFileInZipRaw(archive, job.sums.size, job.sums.crc) != ZIP_OK) {
            return Fail(ArchiveResult::WriteFailed);
        }
        fileFailed = false;
        return ArchiveResult::Ok;
    }

    // A large file's data as blocks deflated by the workers (here when there are none), appended in
    // order as they come back; the entry is begun already.
    ArchiveResult WriteBlocks(platform::File& source) {
        std::deque<std::shared_ptr<zip::EntryJob>> inFlight;
        zip::EntryPool* helpers = Pool();
        std::vector<unsigned char> before;
        std::uint64_t total = 0;
        uLong crc = crc32(0, nullptr, 0);
        ArchiveResult result = ArchiveResult::Ok;
        bool last = false;
        while (!last || !inFlight.empty()) {
            if (!last) {
                auto job = std::make_shared<zip::EntryJob>();
                job->deflated = true;
                job->block = true;
                job->input.resize(kBlockBytes);
                const std::size_t got = source.Read(job->input.data(), kBlockBytes);
                total += got;
                if ((got < kBlockBytes && source.LastError() != platform::FileResult::Ok) ||
                    total > zip::kMaxEntrySize) {
                    result = ArchiveResult::ReadFailed;
                    last = true;
                    continue;
                }
                job->input.resize(got);
                crc = crc32(crc, job->input.data(), static_cast<uInt>(got));
                last = got < kBlockBytes;
                job->lastBlock = last;
                job->dictionary = std::move(before);
                const std::size_t keep = std::min(got, kDictionaryBytes);
                before.assign(job->input.end() - static_cast<std::ptrdiff_t>(keep), job->input.end());
                if (helpers != nullptr) {
                    helpers->Submit(job);
                } else {
                    zip::RunEntryJob(*job, area);
                    job->done = true;
                }
                inFlight.push_back(std::move(job));
                if (!last && inFlight.size() < workers + kBlocksAhead) {
                    continue;
                }
            }
            // The oldest block goes out; after a failure the rest are only waited for.
            const std::shared_ptr<zip::EntryJob> front = std::move(inFlight.front());
            inFlight.pop_front();
            if (helpers != nullptr) {
                helpers->Wait(*front);
            }
            if (result == ArchiveResult::Ok &&
                (front->result != zip::PumpResult::Ok || !Put(front->data.data(), front->data.size()))) {
                result = ArchiveResult::WriteFailed;
                last = true; // nothing more is read
            }
        }
        if (result != ArchiveResult::Ok) {
            return Fail(result);
        }
        return zipCloseFileInZipRaw(archive, total, crc) == ZIP_OK ? ArchiveResult::Ok
                                                                   : Fail(ArchiveResult::WriteFailed);
    }

    // Writes the entries at the front whose data is ready; with `all`, every one, waiting for the
    // workers. After a failure the rest are only waited for.
    ArchiveResult WritePending(bool all) {
        ArchiveResult result = ArchiveResult::Ok;
        while (!pending.empty()) {
            PendingEntry& front = pending.front();
            if (!front.job->done) {
                if (!all && pending.size() < kMaxPending) {
                    break;
                }
                pool->Wait(*front.job);
            }
            if (phase == Phase::Open) {
                result = WriteEntry(front);
            }
            pending.pop_front();
        }
        return phase == Phase::Open          ? ArchiveResult::Ok
               : result == ArchiveResult::Ok ? ArchiveResult::AlreadyFailed
                                             : result;
    }
};

unsigned ArchiveWriter::DefaultDeflateWorkers() {
    return std::min(8u, std::thread::hardware_concurrency());
}

ArchiveWriter::ArchiveWriter(unsigned deflateWorkers) : state_(std::make_unique<State>(deflateWorkers)) {}

ArchiveWriter::~ArchiveWriter() {
    if (IsOpen()) {
        // Whoever takes the archive as whole learns it from their own Close; this only lets go.
        (void)Close();
    }
}

bool ArchiveWriter::IsOpen() const {
    return state_->archive != nullptr;
}

ArchiveResult ArchiveWriter::Create(const std::u16string& archivePath) {
    if (IsOpen()) {
        return ArchiveResult::NotReady;
    }
    zlib_filefunc64_def functions = zip::PlatformFileFunctions(state_->io);
    state_->archive = zipOpen2_64(&archivePath, APPEND_STATUS_CREATE, nullptr, &functions);
    if (state_->archive == nullptr) {
        state_->phase = State::Phase::Idle;
        return ArchiveResult::CannotCreate;
    }
    state_->phase = State::Phase::Open;
    return ArchiveResult::Ok;
}

ArchiveResult ArchiveWriter::AddFolder(const std::u16string& name) {
    // The files before it go first; a failure among them is theirs, told by the next file or
    // by WritePendingEntries, so the folder entry is not blamed for it.
    (void)state_->WritePending(true);
    if (state_->phase == State::Phase::Failed && state_->fileFailed) {
        zip::StoredName unused;
        return zip::ToStoredName(name, true, unused);
    }
    if (const auto usable = state_->Usable(); usable != ArchiveResult::Ok) {
        return usable;
    }
    zip::StoredName stored;
    const ArchiveResult named = zip::ToStoredName(name, true, stored);
    if (named != ArchiveResult::Ok && named != ArchiveResult::NameConverted) {
        return named;
    }
    const platform::FileTime now = platform::NowFileTime();
    const EntryHeader header = MakeHeader({now, now, now}, zip::kFolderExternalAttributes);
    if (!state_->BeginEntry(stored, header, 0) || zipCloseFileInZipRaw(state_->archive, 0, 0) != ZIP_OK) {
        return state_->Fail(ArchiveResult::WriteFailed);
    }
    return named;
}

ArchiveResult ArchiveWriter::AddFile(const std::u16string& name, const std::u16string& sourcePath) {
    std::u16string folderPath(platform::FindFolder(sourcePath));
    if (folderPath.empty()) {
        folderPath = u".";
    }
    const std::string leaf = platform::ToUtf8(platform::FindFileName(sourcePath));
    platform::Folder folder;
    platform::ItemStatus status;
    platform::File source;
    if (folder.Open(folderPath) == platform::FileResult::Ok && folder.Look(leaf, status) == platform::FileResult::Ok) {
        // Refused unless it is still the file just looked at; the entry then tells the name's result
        // before the missing source's.
        (void)source.OpenIn(folder, leaf, "rb", platform::FileShare::Read, platform::FileCreation::Normal,
                            &status.identity);
    }
    return AddFile(name, std::move(source), status);
}

ArchiveResult ArchiveWriter::AddFile(const std::u16string& name, platform::File source,
                                     const platform::ItemStatus& status) {
    if (const auto usable = state_->Usable(); usable != ArchiveResult::Ok) {
        return usable;
    }
    zip::StoredName stored;
    const ArchiveResult named = zip::ToStoredName(name, false, stored);
    if (named != ArchiveResult::Ok && named != ArchiveResult::NameConverted) {
        return named;
    }
    if (!source.IsOpen()) {
        return ArchiveResult::CannotCreate;
    }
    const platform::FileTimes& times = status.times;
    const std::uint32_t attributes =
        platform::AttributesOf(platform::EntryKind::File, status.mode, platform::FindFileName(name));
    const bool deflated = !zip::IsStoredName(name);
    const EntryHeader header = MakeHeader(times, zip::FileExternalAttributes(attributes));
    const int method = deflated ? Z_DEFLATED : 0;
    const auto size = static_cast<std::int64_t>(status.size);

    if (size >= 0 && size <= kPooledFileLimit) {
        if (zip::EntryPool* pool = state_->Pool()) {
            auto job = std::make_shared<zip::EntryJob>();
            job->source = std::move(source);
            job->deflated = deflated;
            pool->Submit(job);
            state_->pending.push_back(PendingEntry{std::move(stored), header, method, job});
            const ArchiveResult written = state_->WritePending(false);
            return written == ArchiveResult::Ok ? named : written;
        }
    }

    // Streamed here, after every entry before it.
    if (const ArchiveResult written = state_->WritePending(true); written != ArchiveResult::Ok) {
        return written;
    }
    zip::Deflater* deflater = deflated ? state_->area.FreshDeflater() : nullptr;
    if (deflated && deflater == nullptr) {
        return ArchiveResult::WriteFailed;
    }
    if (!state_->BeginEntry(stored, header, method)) {
        return state_->Fail(ArchiveResult::WriteFailed);
    }
    if (deflated && size > kPooledFileLimit) {
        const ArchiveResult written = state_->WriteBlocks(source);
        return written == ArchiveResult::Ok ? named : written;
    }
    zip::EntrySums sums;
    const zip::PumpResult pumped = zip::PumpEntry(
        source, deflater, state_->area,
        [this](const unsigned char* data, std::size_t length) { return state_->Put(data, length); }, sums);
    if (pumped == zip::PumpResult::ReadFailed) {
        return state_->Fail(ArchiveResult::ReadFailed);
    }
    if (pumped != zip::PumpResult::Ok || zipCloseFileInZipRaw(state_->archive, sums.size, sums.crc) != ZIP_OK) {
        return state_->Fail(ArchiveResult::WriteFailed);
    }
    return named;
}

ArchiveResult ArchiveWriter::WritePendingEntries() {
    if (const auto usable = state_->Usable(); usable != ArchiveResult::Ok) {
        return usable;
    }
    return state_->WritePending(true);
}

ArchiveResult ArchiveWriter::Close() {
    if (!IsOpen()) {
        return state_->phase == State::Phase::Closed ? ArchiveResult::AlreadyClosed : ArchiveResult::BadArgument;
    }
    // A failure among them leaves the writer failed, which the result below reports.
    (void)state_->WritePending(true);
    const bool failedBefore = state_->phase == State::Phase::Failed;
    const int closed = zipClose(state_->archive, nullptr);
    state_->archive = nullptr;
    state_->phase = State::Phase::Closed;
    if (failedBefore) {
        return ArchiveResult::AlreadyFailed;
    }
    return closed == ZIP_OK ? ArchiveResult::Ok : ArchiveResult::WriteFailed;
}

} // namespace kestrum::core
