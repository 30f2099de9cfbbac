#include "core/format/whitening.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>

#include "core/format/block_stream.h"
#include "core/format/header_times.h"
#include "core/format/result_codes.h"
#include "core/format/wipe.h"
#include "platform/file_attributes.h"

namespace kestrum::core {
namespace {

using platform::File;
using platform::FileResult;

constexpr std::uint8_t kStartLow = static_cast<std::uint8_t>(kWhitenStartWord & 0xFF);
constexpr std::uint8_t kStartHigh = static_cast<std::uint8_t>(kWhitenStartWord >> 8);
// A whole number of chunks, so that chunks never straddle two reads.
constexpr std::size_t kBufferBytes = 2048 * kWhitenChunkBytes;

// In place, from the back, so that every byte still sees the plain byte two before it.
void WhitenChunk(std::uint8_t* chunk, std::size_t length) {
    for (std::size_t j = length; j-- > 2;) {
        chunk[j] ^= chunk[j - 2];
    }
    chunk[0] ^= kStartLow;
    if (length > 1) {
        chunk[1] ^= kStartHigh;
    }
}

// In place, from the front: each byte is restored from the plain byte two before, restored already.
void UnWhitenChunk(std::uint8_t* chunk, std::size_t length) {
    chunk[0] ^= kStartLow;
    if (length > 1) {
        chunk[1] ^= kStartHigh;
    }
    for (std::size_t j = 2; j < length; ++j) {
        chunk[j] ^= chunk[j - 2];
    }
}

enum class Direction { Whiten, UnWhiten };

// The shared loop. A source of one chunk or less is read and written whole; a longer one polls the
// cancel flag before each full chunk and counts the full chunks done.
int TransformStream(CipherContext& context, File& in, File& out, std::uint64_t size, Direction direction,
                    const std::atomic<bool>& cancelFlag, int cancelledCode) {
    context.whitenChunksTotal.store(static_cast<std::int64_t>((size + kWhitenChunkBytes - 1) / kWhitenChunkBytes),
                                    std::memory_order_relaxed);
    context.whitenChunksDone.store(0, std::memory_order_relaxed);
    const bool chunked = size > kWhitenChunkBytes;
    std::array<std::uint8_t, kBufferBytes> buffer;
    detail::WipeOnExit wipeBuffer(buffer.data(), buffer.size());
    std::uint64_t remaining = size;
    while (remaining > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
        if (in.Read(buffer.data(), want) != want) {
            return detail::kCodeReadFailed;
        }
        remaining -= want;
        std::size_t done = 0;
        int result = detail::kCodeDone;
        while (done < want) {
            const std::size_t length = std::min(kWhitenChunkBytes, want - done);
            if (chunked && length == kWhitenChunkBytes && cancelFlag.load(std::memory_order_relaxed)) {
                result = cancelledCode;
                break;
            }
            if (direction == Direction::Whiten) {
                WhitenChunk(buffer.data() + done, length);
            } else {
                UnWhitenChunk(buffer.data() + done, length);
            }
            done += length;
            if (chunked && length == kWhitenChunkBytes) {
                context.whitenChunksDone.fetch_add(1, std::memory_order_relaxed);
            }
        }
        if (out.Write(buffer.data(), done) != done) {
            return detail::kCodeWriteShort;
        }
        if (result != detail::kCodeDone) {
            return result;
        }
    }
    return detail::kCodeDone;
}

int RunPass(CipherContext& context, const std::u16string& outputPath, File& in, Direction direction,
            std::uint64_t sizeLimit, const std::atomic<bool>& cancelFlag, int cancelledCode) {
    File out;
    if (out.Open(outputPath, "wb", platform::FileShare::Read, platform::FileCreation::Private) != FileResult::Ok) {
        return kPreWhitenOutputNotCreated;
    }
    const std::int64_t size = in.Size();
    if (size < 0) {
        return detail::kCodeReadFailed;
    }
    if (static_cast<std::uint64_t>(size) > sizeLimit) {
        return kPreWhitenTooLarge;
    }
    if (!in.Seek(0, platform::SeekOrigin::Begin)) {
        return detail::kCodeReadFailed;
    }
    const int result =
        TransformStream(context, in, out, static_cast<std::uint64_t>(size), direction, cancelFlag, cancelledCode);
    in.Close();
    const int closed = detail::CloseWritten(out);
    return result != detail::kCodeDone ? result : closed;
}

} // namespace

int PreWhiten(CipherContext& context, const std::u16string& outputPath, File source) {
    const int result =
        RunPass(context, outputPath, source, Direction::Whiten, kMaxWhitenSize, EncryptCancelFlag, kPreWhitenCancelled);
    if (result == kPreWhitenDone) {
        context.whitenChunksDone.store(0, std::memory_order_relaxed);
    }
    return result;
}

int UnWhiten(CipherContext& context, const std::u16string& outputPath, const HeaderTimes& times,
             std::uint32_t attributes, File input) {
    const int result = RunPass(context, outputPath, input, Direction::UnWhiten,
                               std::numeric_limits<std::uint64_t>::max(), DecryptCancelFlag, kUnWhitenCancelled);
    if (result != kUnWhitenDone) {
        return result;
    }
    // The data is what matters; times the file system refuses do not undo it.
    detail::ApplyHeaderTimes(outputPath, times);
    platform::SetFileAttributes(outputPath, attributes);
    context.whitenChunksDone.store(0, std::memory_order_relaxed);
    return kUnWhitenDone;
}

} // namespace kestrum::core
