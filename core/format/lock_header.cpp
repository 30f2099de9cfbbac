/*
 * Lays out the 328-byte locked-file header and converts it between plain and chained form.
 * ChainLockHeader writes the fields at fixed offsets and XOR-chains each byte with the plain byte
 * before it. UnchainLockHeader undoes the chaining, and ParseLockHeader reads the fields back.
 * Each public reader has a file form and an in-memory form that share one template, which seeks to
 * 0, reads and unchains. Only ReadLockHeader and IsLockedFile check the tag and version.
 */
#include "core/format/lock_header.h"

#include <algorithm>
#include <cstring>

#include "core/format/byte_order.h"
#include "platform/memory_stream.h"

namespace kestrum::core {
namespace {

using detail::LoadLe16;
using detail::LoadLe32;
using detail::LoadLe64;
using detail::StoreLe16;
using detail::StoreLe32;
using detail::StoreLe64;

// Plain header layout: tag 0-3, version 4-7, extension 8-263, three 16-byte times 264-311,
// attributes 312-315, large flag 316-319, plain size 320-327.
constexpr std::size_t kVersionOffset = 4;
constexpr std::size_t kExtensionOffset = 8;
constexpr std::size_t kTimesOffset = 264;
constexpr std::size_t kSystemTimeBytes = 16;
constexpr std::size_t kAttributesOffset = 312;
constexpr std::size_t kLargeFlagOffset = 316;
constexpr std::size_t kPlainSizeOffset = 320;

void StoreSystemTime(std::uint8_t* out, const platform::SystemTime& time) {
    // Eight little-endian 16-bit fields in the order year, month, day of week, day, hour, minute,
    // second, milliseconds; LoadSystemTime reads them back in the same order.
    const std::uint16_t fields[8] = {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                                     time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
    for (std::size_t i = 0; i < 8; ++i) {
        StoreLe16(out + 2 * i, fields[i]);
    }
}

[[nodiscard]] platform::SystemTime LoadSystemTime(const std::uint8_t* in) {
    platform::SystemTime time;
    time.wYear = LoadLe16(in);
    time.wMonth = LoadLe16(in + 2);
    time.wDayOfWeek = LoadLe16(in + 4);
    time.wDay = LoadLe16(in + 6);
    time.wHour = LoadLe16(in + 8);
    time.wMinute = LoadLe16(in + 10);
    time.wSecond = LoadLe16(in + 12);
    time.wMilliseconds = LoadLe16(in + 14);
    return time;
}

[[nodiscard]] bool HasLockTag(std::span<const std::uint8_t> plain) {
    // Compares the first four unchained bytes with the tag.
    return std::memcmp(plain.data(), kLockTag, 4) == 0;
}

// Reads and unchains the whole header from the start of the file.
template <typename Source> [[nodiscard]] bool ReadWholeHeader(Source& file, StoredLockHeader& plain) {
    // Fails on a closed source as well as on one shorter than the 328-byte header.
    if (!file.IsOpen() || !file.Seek(0, platform::SeekOrigin::Begin) ||
        file.Read(plain.data(), plain.size()) != plain.size()) {
        return false;
    }
    UnchainLockHeader(plain);
    return true;
}

template <typename Source>
[[nodiscard]] int ReadLockHeaderFrom(HeaderTimes& times, std::uint32_t& attributes, std::uint32_t& largeFlag,
                                     std::uint64_t& plainSize, Source& file) {
    StoredLockHeader plain;
    if (!ReadWholeHeader(file, plain)) {
        return kReadLockHeaderReadFailed;
    }
    if (!HasLockTag(plain)) {
        return kReadLockHeaderBadTag;
    }
    const LockHeader header = ParseLockHeader(plain);
    // Older or equal versions are accepted; only a newer one is refused.
    if (header.version > kLockVersion) {
        return kReadLockHeaderNewerVersion;
    }
    times = header.times;
    attributes = header.attributes;
    largeFlag = header.largeFlag;
    plainSize = header.plainSize;
    return kReadLockHeaderDone;
}

template <typename Source>
[[nodiscard]] int ReadHeaderTimesFrom(HeaderTimes& times, std::uint32_t& attributes, Source& file) {
    // There is no tag or version check here, so any source of at least 328 bytes yields times and
    // attributes.
    StoredLockHeader plain;
    if (!ReadWholeHeader(file, plain)) {
        return kReadHeaderTimesReadFailed;
    }
    const LockHeader header = ParseLockHeader(plain);
    times = header.times;
    attributes = header.attributes;
    return kReadHeaderTimesDone;
}

template <typename Source>
[[nodiscard]] int ReadHeaderExtensionFrom(std::array<char, kLockExtensionBytes + 1>& extension, Source& file) {
    StoredLockHeader plain;
    if (!ReadWholeHeader(file, plain)) {
        return kReadHeaderExtensionReadFailed;
    }
    std::copy_n(plain.begin() + kExtensionOffset, kLockExtensionBytes, extension.begin());
    // The extra byte always ends the text with a terminator, even when all 256 stored bytes are
    // non-zero.
    extension[kLockExtensionBytes] = '\0';
    return kReadHeaderExtensionDone;
}

template <typename Source> [[nodiscard]] int IsLockedFileFrom(Source& file) {
    // Only the first 320 bytes are read, so a source at least that long but shorter than a full
    // header still passes.
    std::array<std::uint8_t, kLockHeaderProbeBytes> plain;
    if (!file.Seek(0, platform::SeekOrigin::Begin) || file.Read(plain.data(), plain.size()) != plain.size()) {
        return kIsLockedFileReadFailed;
    }
    // Unchaining a prefix gives exact bytes, since each plain byte depends only on the stored
    // bytes up to and including it.
    UnchainLockHeader(plain);
    if (!HasLockTag(plain)) {
        return kIsLockedFileBadTag;
    }
    if (LoadLe32(plain.data() + kVersionOffset) > kLockVersion) {
        return kIsLockedFileNewerVersion;
    }
    return kIsLockedFileYes;
}

} // namespace

StoredLockHeader ChainLockHeader(const LockHeader& header) {
    StoredLockHeader plain{};
    std::memcpy(plain.data(), header.tag.data(), 4);
    StoreLe32(plain.data() + kVersionOffset, header.version);
    std::copy(header.extension.begin(), header.extension.end(), plain.begin() + kExtensionOffset);
    StoreSystemTime(plain.data() + kTimesOffset, header.times.creation);
    StoreSystemTime(plain.data() + kTimesOffset + kSystemTimeBytes, header.times.lastWrite);
    StoreSystemTime(plain.data() + kTimesOffset + 2 * kSystemTimeBytes, header.times.lastAccess);
    StoreLe32(plain.data() + kAttributesOffset, header.attributes);
    StoreLe32(plain.data() + kLargeFlagOffset, header.largeFlag);
    StoreLe64(plain.data() + kPlainSizeOffset, header.plainSize);

    StoredLockHeader stored;
    // Chaining uses the plain bytes, not the stored ones: stored[i] = plain[i] XOR plain[i-1],
    // with the start byte standing in before byte 0.
    stored[0] = plain[0] ^ kLockHeaderStartByte;
    for (std::size_t i = 1; i < stored.size(); ++i) {
        stored[i] = plain[i] ^ plain[i - 1];
    }
    return stored;
}

void UnchainLockHeader(std::span<std::uint8_t> bytes) {
    std::uint8_t previous = kLockHeaderStartByte;
    for (std::uint8_t& byte : bytes) {
        // `previous` takes the byte after the XOR, which is the plain byte just recovered,
        // matching the chain: stored byte 1 XOR plain byte 0 gives plain byte 1.
        byte ^= previous;
        previous = byte;
    }
}

LockHeader ParseLockHeader(std::span<const std::uint8_t, kLockHeaderBytes> plain) {
    LockHeader header;
    std::memcpy(header.tag.data(), plain.data(), 4);
    header.version = LoadLe32(plain.data() + kVersionOffset);
    std::copy_n(plain.begin() + kExtensionOffset, kLockExtensionBytes, header.extension.begin());
    header.times.creation = LoadSystemTime(plain.data() + kTimesOffset);
    header.times.lastWrite = LoadSystemTime(plain.data() + kTimesOffset + kSystemTimeBytes);
    header.times.lastAccess = LoadSystemTime(plain.data() + kTimesOffset + 2 * kSystemTimeBytes);
    header.attributes = LoadLe32(plain.data() + kAttributesOffset);
    header.largeFlag = LoadLe32(plain.data() + kLargeFlagOffset);
    // Fields are read without any tag or version check; callers that need one check first.
    header.plainSize = LoadLe64(plain.data() + kPlainSizeOffset);
    return header;
}

int ReadLockHeader(HeaderTimes& times, std::uint32_t& attributes, std::uint32_t& largeFlag, std::uint64_t& plainSize,
                   platform::File file) {
    return ReadLockHeaderFrom(times, attributes, largeFlag, plainSize, file);
}

int ReadLockHeader(HeaderTimes& times, std::uint32_t& attributes, std::uint32_t& largeFlag, std::uint64_t& plainSize,
                   std::span<const std::uint8_t> locked) {
    // The in-memory form reads through a MemoryReader over the span, so a span shorter than the
    // header fails just as a short file does.
    platform::MemoryReader reader(locked);
    return ReadLockHeaderFrom(times, attributes, largeFlag, plainSize, reader);
}

int ReadHeaderTimes(HeaderTimes& times, std::uint32_t& attributes, platform::File file) {
    return ReadHeaderTimesFrom(times, attributes, file);
}

int ReadHeaderTimes(HeaderTimes& times, std::uint32_t& attributes, std::span<const std::uint8_t> locked) {
    platform::MemoryReader reader(locked);
    return ReadHeaderTimesFrom(times, attributes, reader);
}

int ReadHeaderExtension(std::array<char, kLockExtensionBytes + 1>& extension, platform::File file) {
    return ReadHeaderExtensionFrom(extension, file);
}

int ReadHeaderExtension(std::array<char, kLockExtensionBytes + 1>& extension, std::span<const std::uint8_t> locked) {
    platform::MemoryReader reader(locked);
    return ReadHeaderExtensionFrom(extension, reader);
}

int IsLockedFile(const std::u16string& path) {
    platform::File file;
    if (file.Open(path, "rb") != platform::FileResult::Ok) {
        // A path that cannot be opened gets its own code, distinct from a read failure.
        return kIsLockedFileNotOpened;
    }
    return IsLockedFileFrom(file);
}

int IsLockedFile(std::span<const std::uint8_t> locked) {
    platform::MemoryReader reader(locked);
    return IsLockedFileFrom(reader);
}

} // namespace kestrum::core
