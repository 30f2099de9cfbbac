// One entry's data as the writer stores it: a source read to its end in fixed pieces, its CRC-32
// and size counted, each piece passed on deflated (raw, level 8) or as it is. The serial writer
// and the deflating workers run the same steps, so an entry's bytes never depend on who made them.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/file.h"

namespace kestrum::core::zip {

// Sizes above this would need ZIP64 fields, which the format does not use.
inline constexpr std::uint64_t kMaxEntrySize = 0xFFFFFFFE;

// One raw deflate stream (no zlib header), as ZIP method 8 stores it; reset for each entry.
class Deflater {
public:
    Deflater();
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool ready() const { return ready_; }
    [[nodiscard]] bool Reset() { return deflateReset(&stream_) == Z_OK; }
    z_stream& stream() { return stream_; }

private:
    z_stream stream_{};
    bool ready_ = false;
};

// A deflater and the two piece buffers of one thread, made at first use.
class EntryWorkArea {
public:
    // A deflater at the start of a stream, or null when zlib cannot provide one.
    [[nodiscard]] Deflater* FreshDeflater();
    std::vector<unsigned char>& input();
    std::vector<unsigned char>& output();

private:
    std::unique_ptr<Deflater> deflater_;
    std::vector<unsigned char> input_;
    std::vector<unsigned char> output_;
};

enum class [[nodiscard]] PumpResult{Ok, ReadFailed, WriteFailed};

struct EntrySums {
    std::uint64_t size = 0;
    uLong crc = 0;
};

// Takes what the entry stores, piece by piece; false stops the pump with WriteFailed.
using EntrySink = std::function<bool(const unsigned char* data, std::size_t size)>;

// One piece of a large file's single deflate stream: primed with the 32 KiB before it (empty for
// the first), ended byte-aligned by a sync flush, or by the end of the stream when last. The
// pieces put one after the other are one valid stream, whoever deflated each.
[[nodiscard]] bool DeflateBlock(Deflater& deflater, const std::vector<unsigned char>& dictionary,
                                const std::vector<unsigned char>& input, bool last, std::vector<unsigned char>& output);

// Reads source from its position to its end. deflater null: stored as it is. ReadFailed also when
// the data outgrows the 32-bit sizes of the format.
PumpResult PumpEntry(platform::File& source, Deflater* deflater, EntryWorkArea& area, const EntrySink& sink,
                     EntrySums& sums);

} // namespace kestrum::core::zip
