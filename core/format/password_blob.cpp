/*
 * Turns a password into a 384-byte spread buffer and back, and encrypts that buffer into a
 * 432-byte blob with CBC under the context's schedules. The blob holds an 8-byte little-endian
 * count, then random bytes whose first block seeds the chain, then the 384 cipher bytes, then zero
 * padding. SpreadPassword and EncryptPasswordBlob draw on the random stream. PasswordBlobIsWhole
 * checks the count and padding after DecryptPasswordBlob.
 */
#include "core/format/password_blob.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/cipher/random.h"
#include "core/format/byte_order.h"
#include "core/format/format_constants.h"
#include "core/format/wipe.h"
#include "platform/code_page.h"

namespace kestrum::core {
namespace {

constexpr std::size_t kBlock = kAesBlockBytes;
constexpr std::size_t kBlobCipherOffset = 8 + kRandomBlockBytes;
// With 16-byte AES blocks, the 384 spread bytes make 24 blocks.
constexpr std::size_t kSpreadBlocks = kSpreadBufferBytes / kBlock;

} // namespace

int SpreadPassword(std::u16string_view password, std::span<std::uint8_t, kSpreadBufferBytes> spread) {
    // Zeroed first, so every refusal below leaves the buffer all zero.
    std::fill(spread.begin(), spread.end(), 0);
    // A zero character would end the stored password early and silently shorten it.
    if (password.find(u'\0') != std::u16string_view::npos) {
        return kSpreadPasswordNotRepresentable;
    }
    std::string bytes;
    const platform::ToCodePageResult converted =
        platform::ToCodePage(platform::ThreadCodePage(), password, '_', bytes, kSpreadPasswordField - 1);
    // Wiped on every return path, refusals included.
    detail::WipeOnExit wipeBytes(bytes.data(), bytes.size());
    if (converted.unsupported || converted.usedDefault) {
        return kSpreadPasswordNotRepresentable;
    }
    if (converted.doesNotFit) {
        return kSpreadPasswordTooLong;
    }
    std::uint8_t field[kSpreadPasswordField] = {};
    detail::WipeOnExit wipeField(field, sizeof field);
    std::copy(bytes.begin(), bytes.end(), field);
    // Slot j puts password byte j at offset 12*j and random bytes at the 11 after it. For example,
    // byte 2 lands at 24, and slot 31 ends at 383, the last byte.
    for (std::size_t j = 0; j < kSpreadPasswordField; ++j) {
        spread[kSpreadStride * j] = field[j];
        FillRandom(spread.data() + kSpreadStride * j + 1, static_cast<std::int32_t>(kSpreadStride - 1));
    }
    return kSpreadPasswordDone;
}

std::size_t UnspreadPassword(std::span<const std::uint8_t> spread, std::span<char, kSpreadPasswordField + 1> password) {
    std::fill(password.begin(), password.end(), '\0');
    std::size_t length = 0;
    // Stops at the first zero slot, after 32 slots, or at the buffer's end. Because the output
    // holds 33 chars and was zeroed, a terminator always follows.
    for (std::size_t at = 0; length < kSpreadPasswordField && at < spread.size(); at += kSpreadStride) {
        if (spread[at] == 0) {
            break;
        }
        password[length++] = static_cast<char>(spread[at]);
    }
    return length;
}

int EncryptPasswordBlob(const CipherContext& context, std::span<const std::uint8_t, kSpreadBufferBytes> spread,
                        std::span<std::uint8_t, kPasswordBlobBytes> blob) {
    // The count is the offset of the first zero anywhere in the spread, random filler included. It
    // can therefore be below 12 times the password length, and it is at most 372, the always-zero
    // slot 31.
    const auto end = std::find(spread.begin(), spread.end(), 0);
    detail::StoreLe64(blob.data(), static_cast<std::uint64_t>(end - spread.begin()));
    FillRandom(blob.data() + 8, static_cast<std::int32_t>(kRandomBlockBytes));
    std::uint8_t chain[kBlock];
    detail::WipeOnExit wipeChain(chain, sizeof chain);
    // The chain starts from the first block of the random bytes just written.
    std::memcpy(chain, blob.data() + 8, kBlock);
    for (std::size_t i = 0; i < kSpreadBlocks; ++i) {
        if (EncryptBlockCbc(spread.data() + i * kBlock, blob.data() + kBlobCipherOffset + i * kBlock, chain,
                            context.encryptSchedule) != kBlockDone) {
            return kPasswordBlobEncryptRefused;
        }
    }
    std::fill(blob.begin() + kBlobCipherOffset + kSpreadBufferBytes, blob.end(), 0);
    return kPasswordBlobDone;
}

int DecryptPasswordBlob(const CipherContext& context, std::span<const std::uint8_t, kPasswordBlobBytes> blob,
                        std::span<std::uint8_t, kSpreadBufferBytes + 1> spread) {
    // The 385th byte is zero whatever decryption gives.
    spread[kSpreadBufferBytes] = 0;
    std::uint8_t chain[kBlock];
    // Seeded from the same blob bytes the encryptor used.
    std::memcpy(chain, blob.data() + 8, kBlock);
    for (std::size_t i = 0; i < kSpreadBlocks; ++i) {
        if (DecryptBlockCbc(blob.data() + kBlobCipherOffset + i * kBlock, spread.data() + i * kBlock, chain,
                            context.decryptSchedule) != kBlockDone) {
            return kPasswordBlobDecryptRefused;
        }
    }
    return kPasswordBlobDone;
}

bool PasswordBlobIsWhole(std::span<const std::uint8_t, kPasswordBlobBytes> blob,
                         std::span<const std::uint8_t, kSpreadBufferBytes + 1> spread) {
    const auto spreadEnd = spread.begin() + kSpreadBufferBytes;
    // Searched over the 384 decrypted bytes only, as the writer counted.
    const auto firstZero = static_cast<std::uint64_t>(std::find(spread.begin(), spreadEnd, 0) - spread.begin());
    const auto tail = blob.subspan(kBlobCipherOffset + kSpreadBufferBytes);
    return detail::LoadLe64(blob.data()) == firstZero &&
           std::all_of(tail.begin(), tail.end(), [](std::uint8_t b) { return b == 0; });
}

} // namespace kestrum::core
