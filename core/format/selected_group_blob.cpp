/*
 * Encrypts and decrypts the selected group's blob, using the schedules already held in the
 * context. The blob holds an 8-byte count, a random block whose first cipher block starts the
 * chain, 29 chained blocks of the zero-padded spread, and zero fill after them.
 */
#include "core/format/selected_group_blob.h"

#include <algorithm>
#include <cstring>

#include "core/cipher/random.h"
#include "core/format/byte_order.h"
#include "core/format/format_constants.h"
#include "core/format/wipe.h"

namespace kestrum::core {
namespace {

constexpr std::size_t kBlock = kAesBlockBytes;
// The cipher blocks start after the 8-byte count and the random block.
constexpr std::size_t kBlobCipherOffset = 8 + kRandomBlockBytes;
constexpr std::size_t kBlocks = 29;
constexpr std::size_t kPaddedBytes = kBlocks * kBlock; // 464: the 462 bytes and two zeros

} // namespace

int EncryptSelectedGroup(const CipherContext& context, std::span<const std::uint8_t, kSelectedGroupSpreadBytes> spread,
                         std::span<std::uint8_t, kSelectedGroupBlobBytes> blob) {
    // The count is the number of spread bytes before the first zero, or all 462 when there is no
    // zero; a zero at index 36 stores 36.
    const auto end = std::find(spread.begin(), spread.end(), 0);
    detail::StoreLe64(blob.data(), static_cast<std::uint64_t>(end - spread.begin()));
    FillRandom(blob.data() + 8, static_cast<std::int32_t>(kRandomBlockBytes));
    // Zero-initialised so the two bytes past the spread are zeros, and wiped on exit because it
    // holds the group ID in clear.
    std::uint8_t padded[kPaddedBytes] = {};
    detail::WipeOnExit wipePadded(padded, sizeof padded);
    std::copy(spread.begin(), spread.end(), padded);
    std::uint8_t chain[kBlock];
    detail::WipeOnExit wipeChain(chain, sizeof chain);
    std::memcpy(chain, blob.data() + 8, kBlock);
    for (std::size_t i = 0; i < kBlocks; ++i) {
        if (EncryptBlockCbc(padded + i * kBlock, blob.data() + kBlobCipherOffset + i * kBlock, chain,
                            context.encryptSchedule) != kBlockDone) {
            return kSelectedGroupBlobEncryptRefused;
        }
    }
    std::fill(blob.begin() + kBlobCipherOffset + kPaddedBytes, blob.end(), 0);
    return kSelectedGroupBlobDone;
}

int DecryptSelectedGroup(const CipherContext& context, std::span<const std::uint8_t, kSelectedGroupBlobBytes> blob,
                         std::span<std::uint8_t, kSelectedGroupSpreadBytes + 1> spread) {
    // Zeroed first, so the extra last byte ends the spread. A refused block leaves spread all
    // zeros, because the copy waits until every block is done.
    std::fill(spread.begin(), spread.end(), 0);
    std::uint8_t padded[kPaddedBytes];
    detail::WipeOnExit wipePadded(padded, sizeof padded);
    std::uint8_t chain[kBlock];
    // The count at the front of the blob is not read here; all 29 blocks are decrypted whatever it
    // says.
    std::memcpy(chain, blob.data() + 8, kBlock);
    for (std::size_t i = 0; i < kBlocks; ++i) {
        if (DecryptBlockCbc(blob.data() + kBlobCipherOffset + i * kBlock, padded + i * kBlock, chain,
                            context.decryptSchedule) != kBlockDone) {
            return kSelectedGroupBlobDecryptRefused;
        }
    }
    std::copy_n(padded, kSelectedGroupSpreadBytes, spread.begin());
    return kSelectedGroupBlobDone;
}

} // namespace kestrum::core
