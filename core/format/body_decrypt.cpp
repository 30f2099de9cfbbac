/*
 * Splits one buffer of ciphertext blocks into contiguous shares and decrypts, then un-whitens,
 * each share on its own BodyThreads share. CBC decryption of a block needs only its own ciphertext
 * and the block before it. That is why the chain block of every share is copied out before any
 * thread overwrites the buffer in place.
 */
#include "core/format/body_decrypt.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/cipher/aes_cbc.h"
#include "core/format/format_constants.h"
#include "core/format/whiten_transform.h"

namespace kestrum::core::detail {

namespace {

constexpr std::size_t kBlock = kAesBlockBytes;
// Shares start on a whitening chunk, so that each un-whitens on its own.
constexpr std::size_t kBlocksPerChunk = kWhitenChunkBytes / kBlock;

// Blocks per share: an equal part, rounded up to whole whitening chunks.
[[nodiscard]] std::size_t BlocksPerShare(std::size_t blocks, unsigned shares) {
    // Example: 100 blocks over 3 shares give a part of 34, which is then rounded up to a multiple
    // of kBlocksPerChunk; the last share may be short or empty.
    const std::size_t part = (blocks + shares - 1) / shares;
    return (part + kBlocksPerChunk - 1) / kBlocksPerChunk * kBlocksPerChunk;
}

} // namespace

int DecryptShared(BodyThreads& threads, std::uint8_t* data, std::size_t blocks, std::uint8_t* chain,
                  const AesDecryptSchedule& schedule, std::size_t unWhitenBytes) {
    if (blocks == 0) {
        return kBlockDone;
    }
    const unsigned shares = threads.shares();
    const std::size_t per = BlocksPerShare(blocks, shares);
    // Each share chains from the ciphertext block before it, which decrypting in place overwrites.
    std::array<std::array<std::uint8_t, kBlock>, BodyThreads::kMostShares> chains{};
    std::array<int, BodyThreads::kMostShares> results{};
    std::memcpy(chains[0].data(), chain, kBlock);
    // Only shares that start inside the buffer need a chain; s * per is a share's first block.
    for (unsigned s = 1; s < shares && s * per < blocks; ++s) {
        std::memcpy(chains[s].data(), data + (s * per - 1) * kBlock, kBlock);
    }
    // The next buffer chains from this last ciphertext block, so it is saved before the in-place
    // decryption overwrites it.
    std::memcpy(chain, data + (blocks - 1) * kBlock, kBlock);
    threads.RunShares([&](unsigned s) {
        const std::size_t first = s * per;
        if (first >= blocks) {
            return;
        }
        const std::size_t count = std::min(per, blocks - first);
        std::uint8_t* at = data + first * kBlock;
        results[s] = DecryptCbcBlocks(at, at, count, chains[s].data(), schedule);
        // A share un-whitens only if it starts before unWhitenBytes, and only up to that cut.
        if (results[s] == kBlockDone && unWhitenBytes > first * kBlock) {
            UnWhitenChunks(at, std::min(count * kBlock, unWhitenBytes - first * kBlock));
        }
    });
    // The first refusal in share order is the one returned.
    for (unsigned s = 0; s < shares; ++s) {
        if (results[s] != kBlockDone) {
            return results[s];
        }
    }
    return kBlockDone;
}

void UnWhitenShared(BodyThreads& threads, std::uint8_t* data, std::size_t bytes) {
    const std::size_t per = BlocksPerShare((bytes + kBlock - 1) / kBlock, threads.shares()) * kBlock;
    threads.RunShares([&](unsigned s) {
        const std::size_t first = s * per;
        if (first < bytes) {
            UnWhitenChunks(data + first, std::min(per, bytes - first));
        }
    });
}

} // namespace kestrum::core::detail
