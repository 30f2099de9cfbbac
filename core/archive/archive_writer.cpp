#include "core/archive/archive_writer.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <vector>

#include "core/archive/entry_name.h"
#include "core/archive/minizip_io.h"
#include "core/archive/zip_conventions.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/file_attributes.h"
#include "platform/file_times.h"

namespace kestrum::core {

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;
// Sizes above this would need ZIP64 fields, which the format does not use.
constexpr std::uint64_t kMaxEntrySize = 0xFFFFFFFE;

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

// One raw deflate stream (no zlib header), as ZIP method 8 stores it.
class Deflater {
public:
    Deflater() {
        ready_ = deflateInit2(&stream_, zip::kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ready_) {
            deflateEnd(&stream_);
        }
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool ready() const { return ready_; }
    bool Reset() { return deflateReset(&stream_) == Z_OK; }
    z_stream& stream() { return stream_; }

private:
    z_stream stream_{};
    bool ready_ = false;
};

} // namespace

struct ArchiveWriter::State {
    enum class Phase { Idle, Open, Failed, Closed };

    zip::MinizipIoState io;
    zipFile archive = nullptr;
    Phase phase = Phase::Idle;
    std::vector<unsigned char> input;
    std::vector<unsigned char> output;
    std::unique_ptr<Deflater> deflater; // made at the first deflated file, reset for each further one

    // A deflater at the start of a stream, or null when zlib cannot provide one.
    Deflater* FreshDeflater() {
        if (deflater && !deflater->Reset()) {
            deflater.reset();
        }
        if (!deflater) {
            deflater = std::make_unique<Deflater>();
        }
        if (!deflater->ready()) {
            deflater.reset();
            return nullptr;
        }
        return deflater.get();
    }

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

    bool BeginEntry(const zip::StoredName& name, const EntryHeader& header, int method) {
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

    bool Put(const unsigned char* data, std::size_t size) {
        return size == 0 || zipWriteInFileInZip(archive, data, static_cast<unsigned>(size)) == ZIP_OK;
    }

    // Feeds one piece (or the end, when finish) through the deflater into the entry.
    bool Deflate(Deflater& deflater, const unsigned char* data, std::size_t size, bool finish) {
        z_stream& s = deflater.stream();
        s.next_in = const_cast<Bytef*>(data);
        s.avail_in = static_cast<uInt>(size);
        int status = Z_OK;
        do {
            s.next_out = output.data();
            s.avail_out = static_cast<uInt>(output.size());
            status = deflate(&s, finish ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR || !Put(output.data(), output.size() - s.avail_out)) {
                return false;
            }
        } while (s.avail_out == 0 || (finish && status != Z_STREAM_END));
        return true;
    }
};

ArchiveWriter::ArchiveWriter() : state_(std::make_unique<State>()) {}

ArchiveWriter::~ArchiveWriter() {
    if (IsOpen()) {
        Close();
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
    if (const auto usable = state_->Usable(); usable != ArchiveResult::Ok) {
        return usable;
    }
    zip::StoredName stored;
    const ArchiveResult named = zip::ToStoredName(name, false, stored);
    if (named != ArchiveResult::Ok && named != ArchiveResult::NameConverted) {
        return named;
    }
    platform::File source;
    if (source.Open(sourcePath, "rb", platform::FileShare::Read) != platform::FileResult::Ok) {
        return ArchiveResult::CannotCreate;
    }
    platform::FileTimes times;
    const std::uint32_t attributes = platform::GetFileAttributes(sourcePath);
    if (platform::ReadFileTimes(source, times) != platform::FileResult::Ok ||
        attributes == platform::kInvalidFileAttributes) {
        return ArchiveResult::ReadFailed;
    }
    const bool deflated = !zip::IsStoredName(name);
    const EntryHeader header = MakeHeader(times, zip::FileExternalAttributes(attributes));

    if (state_->input.empty()) {
        state_->input.resize(kChunkSize);
        state_->output.resize(kChunkSize);
    }
    Deflater* deflater = deflated ? state_->FreshDeflater() : nullptr;
    if (deflated && deflater == nullptr) {
        return ArchiveResult::WriteFailed;
    }
    if (!state_->BeginEntry(stored, header, deflated ? Z_DEFLATED : 0)) {
        return state_->Fail(ArchiveResult::WriteFailed);
    }
    std::uint64_t total = 0;
    uLong crc = crc32(0, nullptr, 0);
    for (;;) {
        const std::size_t got = source.Read(state_->input.data(), state_->input.size());
        if (got < state_->input.size() && source.LastError() != platform::FileResult::Ok) {
            return state_->Fail(ArchiveResult::ReadFailed);
        }
        total += got;
        if (total > kMaxEntrySize) {
            return state_->Fail(ArchiveResult::ReadFailed);
        }
        crc = crc32(crc, state_->input.data(), static_cast<uInt>(got));
        const bool last = got < state_->input.size();
        const bool written = deflated ? state_->Deflate(*deflater, state_->input.data(), got, last)
                                      : state_->Put(state_->input.data(), got);
        if (!written) {
            return state_->Fail(ArchiveResult::WriteFailed);
        }
        if (last) {
            break;
        }
    }
    if (zipCloseFileInZipRaw(state_->archive, total, crc) != ZIP_OK) {
        return state_->Fail(ArchiveResult::WriteFailed);
    }
    return named;
}

ArchiveResult ArchiveWriter::Close() {
    if (!IsOpen()) {
        return state_->phase == State::Phase::Closed ? ArchiveResult::AlreadyClosed : ArchiveResult::BadArgument;
    }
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
