/*
 * Turns one entry's source into the bytes the archive stores. PumpEntry reads 64 KiB pieces, keeps
 * the CRC-32 and size, and hands each piece to the sink either as it is or through Deflate.
 * DeflateBlock instead deflates one block of a large file into a buffer. EntryWorkArea keeps a
 * thread's Deflater and buffers, resetting them for each entry.
 */
#include "core/archive/entry_data.h"

#include "core/archive/zip_conventions.h"

namespace kestrum::core::zip {

namespace {

// Size of both the read and output buffers; a read shorter than this is the end of the source.
constexpr std::size_t kPieceSize = 64 * 1024;

// Feeds one piece (or the end, when finish) through the deflater into the sink.
[[nodiscard]] bool Deflate(Deflater& deflater, std::vector<unsigned char>& output, const unsigned char* data,
                           std::size_t size, bool finish, const EntrySink& sink) {
    z_stream& s = deflater.stream();
    s.next_in = const_cast<Bytef*>(data);
    s.avail_in = static_cast<uInt>(size);
    int status = Z_OK;
    // Repeats while deflate fills the whole buffer, since more output may be pending. When
    // finishing, it also repeats until Z_STREAM_END shows the final block is out.
    do {
        s.next_out = output.data();
        s.avail_out = static_cast<uInt>(output.size());
        status = deflate(&s, finish ? Z_FINISH : Z_NO_FLUSH);
        const std::size_t produced = output.size() - s.avail_out;
        if (status == Z_STREAM_ERROR || (produced > 0 && !sink(output.data(), produced))) {
            return false;
        }
    } while (s.avail_out == 0 || (finish && status != Z_STREAM_END));
    return true;
}

} // namespace

bool DeflateBlock(Deflater& deflater, const std::vector<unsigned char>& dictionary,
                  const std::vector<unsigned char>& input, bool last, std::vector<unsigned char>& output) {
    z_stream& s = deflater.stream();
    // The 32 KiB before the block let back-references reach across into it, as in one continuous
    // stream.
    if (!dictionary.empty() &&
        deflateSetDictionary(&s, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK) {
        return false;
    }
    output.resize(deflateBound(&s, static_cast<uLong>(input.size())) + 16);
    s.next_in = const_cast<Bytef*>(input.data());
    s.avail_in = static_cast<uInt>(input.size());
    std::size_t produced = 0;
    int status = Z_OK;
    do {
        if (produced == output.size()) {
            output.resize(output.size() * 2);
        }
        s.next_out = output.data() + produced;
        s.avail_out = static_cast<uInt>(output.size() - produced);
        // A sync flush ends a block that is not the last on a byte boundary, so blocks deflated on
        // different threads can be appended one after the other.
        status = deflate(&s, last ? Z_FINISH : Z_SYNC_FLUSH);
        produced = output.size() - s.avail_out;
        if (status == Z_STREAM_ERROR) {
            return false;
        }
    } while (s.avail_out == 0 || (last && status != Z_STREAM_END));
    output.resize(produced);
    return true;
}

Deflater::Deflater() {
    // Negative window bits give a raw deflate stream with no zlib header or trailer.
    ready_ = deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

Deflater::~Deflater() {
    if (ready_) {
        deflateEnd(&stream_);
    }
}

Deflater* EntryWorkArea::FreshDeflater() {
    // A deflater that fails to reset or to initialize is dropped, so the next entry tries a new
    // one.
    if (deflater_ && !deflater_->Reset()) {
        deflater_.reset();
    }
    if (!deflater_) {
        deflater_ = std::make_unique<Deflater>();
    }
    if (!deflater_->ready()) {
        deflater_.reset();
        return nullptr;
    }
    return deflater_.get();
}

std::vector<unsigned char>& EntryWorkArea::input() {
    input_.resize(kPieceSize);
    return input_;
}

std::vector<unsigned char>& EntryWorkArea::output() {
    output_.resize(kPieceSize);
    return output_;
}

PumpResult PumpEntry(platform::File& source, Deflater* deflater, EntryWorkArea& area, const EntrySink& sink,
                     EntrySums& sums) {
    std::vector<unsigned char>& input = area.input();
    std::vector<unsigned char>& output = area.output();
    sums.size = 0;
    sums.crc = crc32(0, nullptr, 0);
    for (;;) {
        const std::size_t got = source.Read(input.data(), input.size());
        if (got < input.size() && source.LastError() != platform::FileResult::Ok) {
            return PumpResult::ReadFailed;
        }
        sums.size += got;
        // A total of exactly 0xFFFFFFFE bytes passes; the piece that takes it past fails before
        // its CRC or data are used.
        if (sums.size > kMaxEntrySize) {
            return PumpResult::ReadFailed;
        }
        sums.crc = crc32(sums.crc, input.data(), static_cast<uInt>(got));
        // For a file of exactly 128 KiB, the third read is empty: that piece is last, and Z_FINISH
        // with no input closes the stream.
        const bool last = got < input.size();
        const bool passed = deflater != nullptr ? Deflate(*deflater, output, input.data(), got, last, sink)
                                                : (got == 0 || sink(input.data(), got));
        if (!passed) {
            return PumpResult::WriteFailed;
        }
        if (last) {
            return PumpResult::Ok;
        }
    }
}

} // namespace kestrum::core::zip
