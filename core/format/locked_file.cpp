#include "core/format/locked_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/cipher/key_text.h"
#include "core/cipher/random.h"
#include "core/format/block_stream.h"
#include "core/format/file_digest.h"
#include "core/format/header_times.h"
#include "core/format/lock_header.h"
#include "core/format/locked_layout.h"
#include "core/format/result_codes.h"
#include "core/format/wipe.h"
#include "platform/code_page.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/path.h"

namespace kestrum::core {
namespace {

using detail::WipeOnExit;
using platform::File;
using platform::FileResult;
using platform::SeekOrigin;

constexpr std::size_t kBlock = kAesBlockBytes;
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::size_t kChunkBlocks = kChunkBytes / kBlock;
// The body step stopped on DecryptCancelFlag; never a result of its own.
constexpr int kBodyStopped = 1;

using Key = std::array<std::uint8_t, kAesKeyBytes>;

void MakeKey(const char* keyText, Key& key) {
    key.fill(0);
    KeyFromText(key.data(), keyText);
}

bool WriteAll(File& file, const void* data, std::size_t length) {
    return file.Write(data, length) == length;
}

// The extension with its dot in the ANSI code page; all zero for a name without a base part, one
// with no extension, or an extension that does not convert exactly.
std::array<std::uint8_t, kLockExtensionBytes> RecordedExtension(const std::u16string& inputPath) {
    std::array<std::uint8_t, kLockExtensionBytes> field{};
    const auto parts = platform::SplitPath(inputPath);
    if (!parts || parts->name.empty() || parts->extension.empty()) {
        return field;
    }
    std::string bytes;
    const platform::ToCodePageResult converted = platform::ToAnsi(parts->extension, '_', bytes, field.size());
    if (!converted.converted() || converted.usedDefault) {
        return field;
    }
    std::copy(bytes.begin(), bytes.end(), field.begin());
    return field;
}

int EncryptBody(CipherContext& context, File& input, File& output, const std::u16string& inputPath,
                std::uint32_t attributes, const HeaderTimes& times, bool& large) {
    std::uint8_t r1[kRandomBlockBytes];
    FillRandom(r1, sizeof r1);
    const std::int64_t size = input.Size();
    if (size < 0) {
        return kEncryptFileReadFailed;
    }
    const auto plainSize = static_cast<std::uint64_t>(size);
    large = plainSize >= kLargeFileThreshold;

    LockHeader header;
    header.extension = RecordedExtension(inputPath);
    header.times = times;
    header.attributes = attributes;
    header.largeFlag = large ? 1 : 0;
    header.plainSize = plainSize;
    const StoredLockHeader stored = ChainLockHeader(header);
    if (!WriteAll(output, stored.data(), stored.size())) {
        return kEncryptFileWriteShort;
    }
    context.encBlocksTotal.store(static_cast<std::int64_t>(plainSize / kBlock), std::memory_order_relaxed);
    context.encBlocksDone.store(0, std::memory_order_relaxed);
    if (!WriteAll(output, r1, sizeof r1)) {
        return kEncryptFileWriteShort;
    }

    // Exactly the recorded size is encrypted, so the body always matches the header.
    std::uint8_t chain[kBlock];
    std::memcpy(chain, r1, kBlock);
    if (!input.Seek(0, SeekOrigin::Begin)) {
        return kEncryptFileReadFailed;
    }
    std::array<std::uint8_t, kChunkBytes> buffer;
    WipeOnExit wipeBuffer(buffer.data(), buffer.size());
    std::uint64_t remaining = plainSize;
    while (remaining > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
        if (input.Read(buffer.data(), want) != want) {
            return kEncryptFileReadFailed;
        }
        remaining -= want;
        const std::size_t whole = (want + kBlock - 1) / kBlock * kBlock;
        std::fill(buffer.begin() + want, buffer.begin() + whole, 0);
        for (std::size_t at = 0; at < whole; at += kBlock) {
            if (EncryptBlockCbc(buffer.data() + at, buffer.data() + at, chain, context.encryptSchedule) != kBlockDone) {
                return kEncryptFileBlockRefused;
            }
            context.encBlocksDone.fetch_add(1, std::memory_order_relaxed);
            if (EncryptCancelFlag.load(std::memory_order_relaxed)) {
                return kEncryptFileCancelled;
            }
        }
        if (!WriteAll(output, buffer.data(), whole)) {
            return kEncryptFileWriteShort;
        }
    }

    // The digest is over the input from its start, not from where the body left it.
    std::uint8_t d1[kDigestBytes];
    if (!detail::DigestByLockRule(input, plainSize, large, d1)) {
        return kEncryptFileReadFailed;
    }
    return WriteAll(output, d1, sizeof d1) ? kEncryptFileDone : kEncryptFileWriteShort;
}

int WriteLockTrailer(CipherContext& context, const std::u16string& outputPath, const Key& key, bool large) {
    File output;
    if (output.Open(outputPath, "a+b") != FileResult::Ok) {
        return kEncryptFileOutputNotReopened;
    }
    const std::int64_t length = output.Size();
    if (length < 0) {
        return kEncryptFileReadFailed;
    }
    std::uint8_t d2[kDigestBytes];
    if (!detail::DigestByLockRule(output, static_cast<std::uint64_t>(length), large, d2)) {
        return kEncryptFileReadFailed;
    }
    MakeEncryptKeySchedule(key.data(), context.encryptSchedule);
    std::uint8_t r2[kRandomBlockBytes];
    FillRandom(r2, sizeof r2);
    if (!WriteAll(output, r2, sizeof r2)) {
        return kEncryptFileWriteShort;
    }
    std::uint8_t chain[kBlock];
    std::memcpy(chain, r2, kBlock);
    std::uint8_t trailer[kDigestBytes];
    for (std::size_t at = 0; at < sizeof trailer; at += kBlock) {
        if (EncryptBlockCbc(d2 + at, trailer + at, chain, context.encryptSchedule) != kBlockDone) {
            return kEncryptFileBlockRefused;
        }
    }
    if (!WriteAll(output, trailer, sizeof trailer)) {
        return kEncryptFileWriteShort;
    }
    return detail::CloseWritten(output);
}

// Leaves d1Read false unless the plain digest after the body was read.
int DecryptBody(CipherContext& context, File& locked, File& output, std::uint64_t plainSize, std::uint8_t* d1,
                bool& d1Read) {
    d1Read = false;
    const std::int64_t length = locked.Size();
    if (length < 0 || !locked.Seek(static_cast<std::int64_t>(kLockHeaderBytes), SeekOrigin::Begin)) {
        return kDecryptFileReadFailed;
    }
    const std::int64_t overhead = static_cast<std::int64_t>(kLockedFileOverhead);
    context.decBlocksTotal.store(length >= overhead ? (length - overhead) / static_cast<std::int64_t>(kBlock) : 0,
                                 std::memory_order_relaxed);
    context.decBlocksDone.store(0, std::memory_order_relaxed);
    std::uint8_t r1[kRandomBlockBytes];
    if (locked.Read(r1, sizeof r1) != sizeof r1) {
        return kDecryptFileReadFailed;
    }
    std::uint64_t blocks = 0;
    if (!detail::BodyFitsLayout(length, plainSize, blocks)) {
        return kDecryptFileReadFailed;
    }
    // 1 to 16, as the layout check guarantees.
    const std::size_t lastBlockBytes = blocks == 0 ? 0 : static_cast<std::size_t>(plainSize - (blocks - 1) * kBlock);

    std::uint8_t chain[kBlock];
    std::memcpy(chain, r1, kBlock);
    std::array<std::uint8_t, kChunkBytes> buffer;
    WipeOnExit wipeBuffer(buffer.data(), buffer.size());
    std::uint64_t left = blocks;
    while (left > 0) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunkBlocks));
        const std::size_t bytes = count * kBlock;
        if (locked.Read(buffer.data(), bytes) != bytes) {
            return kDecryptFileReadFailed;
        }
        left -= count;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t* block = buffer.data() + i * kBlock;
            if (DecryptBlockCbc(block, block, chain, context.decryptSchedule) != kBlockDone) {
                return kDecryptFileBlockRefused;
            }
            const bool last = left == 0 && i + 1 == count;
            if (!last) {
                context.decBlocksDone.fetch_add(1, std::memory_order_relaxed);
                if (DecryptCancelFlag.load(std::memory_order_relaxed)) {
                    return kBodyStopped;
                }
            }
        }
        const std::size_t keep = left == 0 ? bytes - kBlock + lastBlockBytes : bytes;
        if (!WriteAll(output, buffer.data(), keep)) {
            return kDecryptFileWriteShort;
        }
    }
    if (locked.Read(d1, kDigestBytes) != kDigestBytes) {
        return kDecryptFileReadFailed;
    }
    d1Read = true;
    return kDecryptFileDone;
}

bool VerifyPlainDigest(const std::u16string& outputPath, bool large, const std::uint8_t* d1) {
    File output;
    if (output.Open(outputPath, "rb") != FileResult::Ok) {
        return false;
    }
    const std::int64_t length = output.Size();
    std::uint8_t digest[kDigestBytes];
    return length >= 0 && detail::DigestByLockRule(output, static_cast<std::uint64_t>(length), large, digest) &&
           std::memcmp(digest, d1, kDigestBytes) == 0;
}

} // namespace

namespace detail {

bool BodyFitsLayout(std::int64_t lockedLength, std::uint64_t plainSize, std::uint64_t& blocks) {
    if (lockedLength < static_cast<std::int64_t>(kLockedFileOverhead)) {
        return false;
    }
    const auto bodyBytes = static_cast<std::uint64_t>(lockedLength) - kLockedFileOverhead;
    if (bodyBytes % kBlock != 0) {
        return false;
    }
    blocks = bodyBytes / kBlock;
    if (blocks == 0) {
        return plainSize == 0;
    }
    return plainSize > (blocks - 1) * kBlock && plainSize <= bodyBytes;
}

} // namespace detail

int EncryptFile(CipherContext& context, const std::u16string& headerSourcePath, const std::u16string& inputPath,
                const std::u16string& outputPath, const char* keyText) {
    HeaderTimes times;
    if (!detail::ReadSourceTimes(headerSourcePath, times)) {
        return kEncryptFileSourceTimesUnreadable;
    }
    const std::uint32_t attributes = platform::GetFileAttributes(headerSourcePath);
    if (attributes == platform::kInvalidFileAttributes) {
        return kEncryptFileSourceTimesUnreadable;
    }
    return EncryptFileWithHeader(context, times, attributes, inputPath, outputPath, keyText);
}

int EncryptFileWithHeader(CipherContext& context, const HeaderTimes& times, std::uint32_t attributes,
                          const std::u16string& inputPath, const std::u16string& outputPath, const char* keyText) {
    Key key;
    WipeOnExit wipeKey(key.data(), key.size());
    MakeKey(keyText, key);
    File input;
    if (input.Open(inputPath, "rb") != FileResult::Ok) {
        return kEncryptFileInputNotOpened;
    }
    File output;
    if (output.Open(outputPath, "wb") != FileResult::Ok) {
        return kEncryptFileOutputNotCreated;
    }
    MakeEncryptKeySchedule(key.data(), context.encryptSchedule);
    bool large = false;
    const int body = EncryptBody(context, input, output, inputPath, attributes, times, large);
    input.Close();
    const int closed = detail::CloseWritten(output);
    if (body == kEncryptFileCancelled) {
        platform::DeletePlainFile(outputPath);
        EncryptCancelFlag.store(false);
        return kEncryptFileCancelled;
    }
    if (body != kEncryptFileDone) {
        return body;
    }
    if (closed != detail::kCodeDone) {
        return kEncryptFileWriteShort;
    }
    return WriteLockTrailer(context, outputPath, key, large);
}

int DecryptFile(CipherContext& context, const std::u16string& lockedPath, const std::u16string& outputPath,
                const char* keyText, bool keep) {
    const std::u16string output = outputPath;
    HeaderTimes times;
    std::uint32_t attributes = 0;
    std::uint32_t largeFlag = 0;
    std::uint64_t plainSize = 0;
    {
        File locked;
        if (locked.Open(lockedPath, "rb") != FileResult::Ok) {
            return kDecryptFileReadFailed;
        }
        switch (ReadLockHeader(times, attributes, largeFlag, plainSize, std::move(locked))) {
        case kReadLockHeaderDone:
            break;
        case kReadLockHeaderBadTag:
            return kDecryptFileNotLocked;
        case kReadLockHeaderNewerVersion:
            return kDecryptFileNewerVersion;
        default:
            return kDecryptFileReadFailed;
        }
    }
    Key key;
    WipeOnExit wipeKey(key.data(), key.size());
    MakeKey(keyText, key);
    if (DecryptCancelFlag.exchange(false)) {
        return kDecryptFileCancelled;
    }

    File locked;
    if (locked.Open(lockedPath, "rb") != FileResult::Ok) {
        return kDecryptFileNotReopened;
    }
    File plain;
    if (plain.Open(output, "wb", platform::FileShare::Read, platform::FileCreation::Private) != FileResult::Ok) {
        return kDecryptFileOutputNotCreated;
    }
    MakeDecryptKeySchedule(key.data(), context.decryptSchedule);
    std::uint8_t d1[kDigestBytes];
    bool d1Read = false;
    int body = DecryptBody(context, locked, plain, plainSize, d1, d1Read);
    locked.Close();
    if (detail::CloseWritten(plain) != detail::kCodeDone && body == kDecryptFileDone) {
        body = kDecryptFileWriteShort;
    }
    if (body == kBodyStopped || DecryptCancelFlag.load()) {
        platform::DeletePlainFile(output);
        DecryptCancelFlag.store(false);
        return kDecryptFileCancelled;
    }

    if (!d1Read || !VerifyPlainDigest(output, IsLargeFlagSet(largeFlag), d1)) {
        platform::DeletePlainFile(output);
        return kDecryptFileDigestMismatch;
    }
    if (!keep) {
        platform::DeletePlainFile(output);
        return kDecryptFileVerifiedOnly;
    }
    const bool timesSet = detail::ApplyHeaderTimes(output, times);
    platform::SetFileAttributes(output, attributes & ~platform::kFileAttributeReadOnly);
    return timesSet ? body : kDecryptFileTimesNotSet;
}

int TestKeyOnFile(CipherContext& context, const std::u16string& lockedPath, const char* keyText) {
    File file;
    if (file.Open(lockedPath, "rb") != FileResult::Ok) {
        return kTestKeyOnFileDoesNotOpen;
    }
    const std::int64_t length = file.Size();
    // Shorter than header, R1, D1, R2 and trailer: there is no trailer to test.
    if (length < static_cast<std::int64_t>(kLockedFileOverhead)) {
        return kTestKeyOnFileReadFailed;
    }
    StoredLockHeader plain;
    if (!file.Seek(0, SeekOrigin::Begin) || file.Read(plain.data(), plain.size()) != plain.size()) {
        return kTestKeyOnFileReadFailed;
    }
    UnchainLockHeader(plain);
    const LockHeader header = ParseLockHeader(plain);
    const auto beforeR2 = static_cast<std::uint64_t>(length) - 2 * kRandomBlockBytes;
    std::uint8_t expected[kDigestBytes];
    if (!detail::DigestByLockRule(file, beforeR2, IsLargeFlagSet(header.largeFlag), expected)) {
        return kTestKeyOnFileReadFailed;
    }
    Key key;
    WipeOnExit wipeKey(key.data(), key.size());
    MakeKey(keyText, key);
    MakeDecryptKeySchedule(key.data(), context.decryptSchedule);
    std::uint8_t tail[kRandomBlockBytes + kDigestBytes];
    if (!file.Seek(static_cast<std::int64_t>(beforeR2), SeekOrigin::Begin) ||
        file.Read(tail, sizeof tail) != sizeof tail) {
        return kTestKeyOnFileReadFailed;
    }
    std::uint8_t chain[kBlock];
    std::memcpy(chain, tail, kBlock);
    std::uint8_t decrypted[kDigestBytes];
    for (std::size_t at = 0; at < sizeof decrypted; at += kBlock) {
        if (DecryptBlockCbc(tail + kRandomBlockBytes + at, decrypted + at, chain, context.decryptSchedule) !=
            kBlockDone) {
            return kTestKeyOnFileBlockRefused;
        }
    }
    return std::memcmp(decrypted, expected, kDigestBytes) == 0 ? kTestKeyOnFileOpens : kTestKeyOnFileDoesNotOpen;
}

} // namespace kestrum::core
