#include "core/format/whitening.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>

#include "core/format/block_stream.h"
#include "core/format/header_times.h"
#include "core/format/result_codes.h"
#include "core/format/whiten_transform.h"
#include "core/format/wipe.h"
#include "platform/file_attributes.h"

namespace kestrum::core {
namespace {

using platform::File;
using platform::FileResult;

// A whole number of chunks, so that chunks never straddle two reads.
constexpr std::size_t kBufferBytes = 2048 * kWhitenChunkBytes;

enum class Direction { Whiten, UnWhiten };

// The shared loop. A source of one chunk or less is read and written whole; a longer one polls the
// cancel flag before each buffer and counts the full chunks done.
[[nodiscard]] int TransformStream(CipherContext& context, File& in, File& out, std::uint64_t size, Direction direction,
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
        // Polled and counted per buffer, for the full chunks in it.
        const auto fullChunks = static_cast<std::int64_t>(want / kWhitenChunkBytes);
        if (chunked && fullChunks > 0 && cancelFlag.load(std::memory_order_relaxed)) {
            return cancelledCode;
        }
        if (direction == Direction::Whiten) {
            detail::WhitenChunks(buffer.data(), want);
        } else {
            detail::UnWhitenChunks(buffer.data(), want);
        }
        if (out.Write(buffer.data(), want) != want) {
            return detail::kCodeWriteShort;
        }
        if (chunked) {
            context.whitenChunksDone.fetch_add(fullChunks, std::memory_order_relaxed);
        }
    }
    return detail::kCodeDone;
}

[[nodiscard]] int RunPass(CipherContext& context, const std::u16string& outputPath, File& in, Direction direction,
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
    // Only read from; its close cannot lose data.
    (void)in.Close();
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
    (void)detail::ApplyHeaderTimes(outputPath, times);
    // Attributes are no content, as the times above.
    (void)platform::SetFileAttributes(outputPath, attributes);
    context.whitenChunksDone.store(0, std::memory_order_relaxed);
    return kUnWhitenDone;
}

} // namespace kestrum::core
