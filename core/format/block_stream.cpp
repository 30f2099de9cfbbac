/*
 * Moves a file through CBC in 64 KiB chunks: each chunk is read into a stack buffer, transformed
 * in place and written out. The chain block is carried from one chunk to the next, so the whole
 * file forms one chain. EncryptBlocksToEnd and DecryptBlocksToEnd drive the loops, and
 * EncryptBlocks and DecryptBlocks do each chunk's cipher. DecryptBlocks also cuts the zero padding
 * off at the recorded length. A read shorter than the buffer marks the end of the file.
 */
#include "core/format/block_stream.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/cipher/aes_cbc.h"
#include "core/format/result_codes.h"
#include "core/format/wipe.h"

namespace kestrum::core::detail {
namespace {

// A multiple of the block size, so every chunk but the last is already whole blocks.
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::size_t kBlock = kAesBlockBytes;

} // namespace

// Example: 20 bytes give 32, 32 stay 32, and 0 stays 0.
std::size_t RoundUpToBlocks(std::size_t bytes) {
    return (bytes + kBlock - 1) / kBlock * kBlock;
}

int EncryptBlocks(const AesEncryptSchedule& schedule, std::uint8_t* chain, std::uint8_t* buffer, std::size_t bytes) {
    // The block count truncates, so callers pass a length already rounded to whole blocks.
    return EncryptCbcBlocks(buffer, buffer, bytes / kBlock, chain, schedule) == kBlockDone ? kCodeDone
                                                                                           : kCodeEncryptRefused;
}

int DecryptBlocks(const AesDecryptSchedule& schedule, std::uint8_t* chain, std::uint64_t& remaining,
                  std::uint8_t* buffer, std::size_t got, std::size_t& kept) {
    // Input that is not whole blocks ends in a zero-padded one.
    const std::size_t whole = RoundUpToBlocks(got);
    std::fill(buffer + got, buffer + whole, 0);
    kept = 0;
    if (DecryptCbcBlocks(buffer, buffer, whole / kBlock, chain, schedule) != kBlockDone) {
        return kCodeDecryptRefused;
    }
    // Example: with remaining 20 and got 32, the first block keeps 16 and leaves remaining at 4,
    // then the second keeps only 4, so kept ends at 20.
    for (std::size_t at = 0; at < whole; at += kBlock) {
        const std::size_t read = std::min(kBlock, got - at);
        // Only a remaining of 1 to 15 cuts a block; 0, and 16 or more, keep all 16 bytes.
        const std::size_t keep = (remaining >= 1 && remaining <= 15) ? static_cast<std::size_t>(remaining) : kBlock;
        // kept never passes at: each block gives back at most the 16 bytes it took.
        std::memmove(buffer + kept, buffer + at, keep);
        kept += keep;
        // remaining shrinks only while it exceeds the block's read bytes, so once it is 1 to 15 it
        // stays there.
        if (remaining > read) {
            remaining -= read;
        }
    }
    // What was cut off the blocks is plain data too.
    Wipe(buffer + kept, whole - kept);
    return kCodeDone;
}

int EncryptBlocksToEnd(const AesEncryptSchedule& schedule, std::uint8_t* chain, platform::File& plain,
                       platform::File& target) {
    std::array<std::uint8_t, kChunkBytes> buffer;
    // The buffer holds plain data, so it is wiped on every return path.
    WipeOnExit wipeBuffer(buffer.data(), buffer.size());
    for (;;) {
        const std::size_t got = plain.Read(buffer.data(), buffer.size());
        // A short read with no error is the file's end; a short read with an error is a failure.
        if (got < buffer.size() && plain.LastError() != platform::FileResult::Ok) {
            return kCodeReadFailed;
        }
        const std::size_t whole = RoundUpToBlocks(got);
        // The zero padding makes the last chunk whole blocks; whole is 0 when the file ended
        // exactly on a chunk boundary.
        std::fill(buffer.begin() + got, buffer.begin() + whole, 0);
        if (const int result = EncryptBlocks(schedule, chain, buffer.data(), whole); result != kCodeDone) {
            return result;
        }
        if (target.Write(buffer.data(), whole) != whole) {
            return kCodeWriteShort;
        }
        // A file whose size is a multiple of 64 KiB ends only on a further read of 0 bytes.
        if (got < buffer.size()) {
            return kCodeDone;
        }
    }
}

int DecryptBlocksToEnd(const AesDecryptSchedule& schedule, std::uint8_t* chain, std::uint64_t remaining,
                       platform::File& encrypted, platform::File& plain) {
    std::array<std::uint8_t, kChunkBytes> buffer;
    WipeOnExit wipeBuffer(buffer.data(), buffer.size());
    for (;;) {
        const std::size_t got = encrypted.Read(buffer.data(), buffer.size());
        if (got < buffer.size() && encrypted.LastError() != platform::FileResult::Ok) {
            return kCodeReadFailed;
        }
        std::size_t out = 0;
        if (const int result = DecryptBlocks(schedule, chain, remaining, buffer.data(), got, out);
            result != kCodeDone) {
            return result;
        }
        // Only the kept bytes are written, so padding cut off by remaining never reaches the plain
        // file.
        if (plain.Write(buffer.data(), out) != out) {
            return kCodeWriteShort;
        }
        if (got < buffer.size()) {
            return kCodeDone;
        }
    }
}

// Buffered data may reach the disk only at close, so a close error counts.
int CloseWritten(platform::File& file) {
    return file.Close() == platform::FileResult::Ok ? kCodeDone : kCodeWriteShort;
}

} // namespace kestrum::core::detail
