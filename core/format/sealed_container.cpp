/*
 * Builds and opens the sealed container, both as a file and in memory. The layout is a tag, the
 * plain data's digest, an 8-byte little-endian length, a random block, then the encrypted body.
 * The first cipher block of the random block starts the chain. Every seal or open first writes a
 * fresh key schedule into the shared CipherContext. Opening checks the stored digest after
 * decrypting, and any failure drops the output file or wipes the output buffer.
 */
#include "core/format/sealed_container.h"

#include <algorithm>
#include <cstring>

#include "core/cipher/random.h"
#include "core/cipher/sha256.h"
#include "core/format/block_stream.h"
#include "core/format/byte_order.h"
#include "core/format/file_digest.h"
#include "core/format/format_constants.h"
#include "core/format/plain_twin.h"
#include "core/format/result_codes.h"
#include "core/format/wipe.h"
#include "platform/file_ops.h"

namespace kestrum::core {
namespace {

using platform::File;
using platform::FileResult;
using platform::SeekOrigin;

constexpr std::size_t kTagBytes = 4;
constexpr std::size_t kLengthFieldBytes = 8;
// The size of the header; the encrypted body starts at this offset in both the file and the byte
// forms.
constexpr std::size_t kBodyOffset = kTagBytes + kDigestBytes + kLengthFieldBytes + kRandomBlockBytes;

// The size is taken once and bounds both passes over the plain file: first the digest, then the
// blocks.
[[nodiscard]] int SealBody(const AesEncryptSchedule& schedule, File& plain, File& container) {
    const std::int64_t size = plain.Size();
    if (size < 0 || !plain.Seek(0, SeekOrigin::Begin)) {
        return detail::kCodeReadFailed;
    }
    if (container.Write(kContainerTag, kTagBytes) != kTagBytes) {
        return detail::kCodeWriteShort;
    }
    std::uint8_t digest[kDigestBytes];
    if (!detail::DigestFileBytes(plain, static_cast<std::uint64_t>(size), false, digest)) {
        return detail::kCodeReadFailed;
    }
    if (container.Write(digest, sizeof digest) != sizeof digest) {
        return detail::kCodeWriteShort;
    }
    // The digest pass read through the file, so the file is rewound before the block pass.
    if (!plain.Seek(0, SeekOrigin::Begin)) {
        return detail::kCodeReadFailed;
    }
    std::uint8_t length[kLengthFieldBytes];
    // Only the size's low 32 bits are kept, so the field's upper four bytes are always zero; a
    // 5-byte file stores 05 and then seven zero bytes.
    detail::StoreLe64(length, static_cast<std::uint64_t>(size) & 0xFFFFFFFFu);
    if (container.Write(length, sizeof length) != sizeof length) {
        return detail::kCodeWriteShort;
    }
    std::uint8_t random[kRandomBlockBytes];
    FillRandom(random, sizeof random);
    if (container.Write(random, sizeof random) != sizeof random) {
        return detail::kCodeWriteShort;
    }
    std::uint8_t chain[kAesBlockBytes];
    // Only the first block of the random bytes starts the chain; the copy already written to the
    // container does not change as the chain moves on.
    std::memcpy(chain, random, sizeof chain);
    return detail::EncryptBlocksToEnd(schedule, chain, plain, container);
}

// The digest comes back through storedDigest, so the caller can check it once the output is
// closed. The stored length tells the block pass how many plain bytes to keep.
[[nodiscard]] int OpenContainerBody(const AesDecryptSchedule& schedule, File& container, File& plain,
                                    std::uint8_t* storedDigest) {
    std::uint8_t length[kLengthFieldBytes];
    std::uint8_t random[kRandomBlockBytes];
    if (!container.Seek(kTagBytes, SeekOrigin::Begin) || container.Read(storedDigest, kDigestBytes) != kDigestBytes ||
        container.Read(length, sizeof length) != sizeof length ||
        container.Read(random, sizeof random) != sizeof random) {
        return detail::kCodeReadFailed;
    }
    std::uint8_t chain[kAesBlockBytes];
    std::memcpy(chain, random, sizeof chain);
    return detail::DecryptBlocksToEnd(schedule, chain, detail::LoadLe64(length), container, plain);
}

// Reopens the closed output and digests it whole, so the check covers the bytes as they reached
// the file.
[[nodiscard]] bool VerifyContainerDigest(const std::u16string& outputPath, const std::uint8_t* storedDigest) {
    File output;
    if (output.Open(outputPath, "rb") != FileResult::Ok) {
        return false;
    }
    const std::int64_t size = output.Size();
    std::uint8_t digest[kDigestBytes];
    return size >= 0 && detail::DigestFileBytes(output, static_cast<std::uint64_t>(size), false, digest) &&
           std::memcmp(digest, storedDigest, kDigestBytes) == 0;
}

} // namespace

int SealContainer(CipherContext& context, const std::u16string& plainPath, const std::u16string& containerPath,
                  std::span<const std::uint8_t, 32> key) {
    File plain;
    if (plain.Open(plainPath, "rb") != FileResult::Ok) {
        return kSealContainerPlainNotOpened;
    }
    File container;
    if (container.Open(containerPath, "wb") != FileResult::Ok) {
        return kSealContainerNotCreated;
    }
    MakeEncryptKeySchedule(key.data(), context.encryptSchedule);
    const int result = SealBody(context.encryptSchedule, plain, container);
    // Only read from; its close cannot lose data.
    (void)plain.Close();
    const int closed = detail::CloseWritten(container);
    // A failure in the body outranks a failed close; the close's code is returned only when every
    // earlier step succeeded.
    return result != detail::kCodeDone ? result : closed;
}

int OpenContainer(CipherContext& context, const std::u16string& containerPath, const std::u16string& outputPath,
                  std::span<const std::uint8_t, 32> key) {
    // Checking the tag first means no output file is ever created for a file that is not a
    // container.
    if (IsContainer(containerPath) != kIsContainerYes) {
        return kOpenContainerNotContainer;
    }
    File container;
    if (container.Open(containerPath, "rb") != FileResult::Ok) {
        return kOpenContainerNotOpened;
    }
    File plain;
    if (plain.Open(outputPath, "wb", platform::FileShare::Read, platform::FileCreation::Private) != FileResult::Ok) {
        return kOpenContainerOutputNotCreated;
    }
    MakeDecryptKeySchedule(key.data(), context.decryptSchedule);
    std::uint8_t storedDigest[kDigestBytes];
    int result = OpenContainerBody(context.decryptSchedule, container, plain, storedDigest);
    // Only read from; its close cannot lose data.
    (void)container.Close();
    const int closed = detail::CloseWritten(plain);
    if (result == detail::kCodeDone) {
        result = closed;
    }
    // The digest is read back only after the close has succeeded, so the file is complete when it
    // is checked.
    if (result == detail::kCodeDone && !VerifyContainerDigest(outputPath, storedDigest)) {
        result = kOpenContainerDigestMismatch;
    }
    // Every failure after the output was created ends here, so a wrong key, a short read or a
    // failed close leaves no plain file behind.
    if (result != detail::kCodeDone) {
        DropPlainFile(outputPath);
    }
    return result;
}

// Reads only the first four bytes; a shorter file gives TooShort rather than No.
int IsContainer(const std::u16string& path) {
    File file;
    if (file.Open(path, "rb") != FileResult::Ok) {
        return kIsContainerNotOpened;
    }
    char tag[kTagBytes];
    if (file.Read(tag, sizeof tag) != sizeof tag) {
        return kIsContainerTooShort;
    }
    return std::memcmp(tag, kContainerTag, kTagBytes) == 0 ? kIsContainerYes : kIsContainerNo;
}

int SealContainerBytes(CipherContext& context, std::span<const std::uint8_t> plain,
                       std::span<const std::uint8_t, 32> key, std::vector<std::uint8_t>& container) {
    // The buffer is sized for the header plus the body rounded up to whole blocks, and
    // zero-filled, so the padding after the plain bytes is zeros before it is encrypted.
    container.assign(kBodyOffset + detail::RoundUpToBlocks(plain.size()), 0);
    std::uint8_t* at = container.data();
    std::memcpy(at, kContainerTag, kTagBytes);
    Sha256Digest(plain.data(), static_cast<std::int32_t>(plain.size()), at + kTagBytes);
    detail::StoreLe64(at + kTagBytes + kDigestBytes, static_cast<std::uint64_t>(plain.size()) & 0xFFFFFFFFu);
    std::uint8_t* random = at + kTagBytes + kDigestBytes + kLengthFieldBytes;
    FillRandom(random, kRandomBlockBytes);
    std::uint8_t chain[kAesBlockBytes];
    std::memcpy(chain, random, sizeof chain);
    std::copy(plain.begin(), plain.end(), container.begin() + static_cast<std::ptrdiff_t>(kBodyOffset));
    MakeEncryptKeySchedule(key.data(), context.encryptSchedule);
    const int result =
        detail::EncryptBlocks(context.encryptSchedule, chain, at + kBodyOffset, container.size() - kBodyOffset);
    // A refused block can leave plain bytes in the buffer, so it is wiped and emptied before the
    // return.
    if (result != detail::kCodeDone) {
        detail::Wipe(container.data(), container.size());
        container.clear();
    }
    return result;
}

int OpenContainerBytes(CipherContext& context, std::span<const std::uint8_t> container,
                       std::span<const std::uint8_t, 32> key, std::span<std::uint8_t> plain, std::size_t& kept) {
    kept = 0;
    // The tag is checked before the header size, so a 3-byte input gives NotContainer while a
    // tagged but truncated header gives ReadFailed.
    if (container.size() < kTagBytes || std::memcmp(container.data(), kContainerTag, kTagBytes) != 0) {
        return kOpenContainerNotContainer;
    }
    if (container.size() < kBodyOffset) {
        return kOpenContainerReadFailed;
    }
    const std::size_t body = container.size() - kBodyOffset;
    // The body is decrypted in place inside plain, so plain needs room for the whole rounded body,
    // not just the stored length.
    if (plain.size() < detail::RoundUpToBlocks(body)) {
        return kOpenContainerWriteShort;
    }
    const std::uint8_t* storedDigest = container.data() + kTagBytes;
    std::uint64_t remaining = detail::LoadLe64(storedDigest + kDigestBytes);
    std::uint8_t chain[kAesBlockBytes];
    std::memcpy(chain, storedDigest + kDigestBytes + kLengthFieldBytes, sizeof chain);
    std::copy(container.begin() + static_cast<std::ptrdiff_t>(kBodyOffset), container.end(), plain.begin());
    MakeDecryptKeySchedule(key.data(), context.decryptSchedule);
    int result = detail::DecryptBlocks(context.decryptSchedule, chain, remaining, plain.data(), body, kept);
    if (result == detail::kCodeDone) {
        std::uint8_t digest[kDigestBytes];
        // The digest covers only the kept bytes; the padding after them is not part of the check.
        Sha256Digest(plain.data(), static_cast<std::int32_t>(kept), digest);
        if (std::memcmp(digest, storedDigest, kDigestBytes) != 0) {
            result = kOpenContainerDigestMismatch;
        }
    }
    if (result != detail::kCodeDone) {
        // The whole span is wiped, past kept too, because a digest mismatch still leaves decrypted
        // bytes in it.
        detail::Wipe(plain.data(), plain.size());
        kept = 0;
    }
    return result;
}

} // namespace kestrum::core
