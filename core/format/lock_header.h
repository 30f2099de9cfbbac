// The 328-byte header of a locked file: its fields, the XOR-chained stored form, and the readers
// that take times, attributes, size or the recorded extension from an open locked file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/format/format_constants.h"
#include "platform/file.h"
#include "platform/file_times.h"

namespace kestrum::core {

// Local times of the plain file, in the order the header stores them.
struct HeaderTimes {
    platform::SystemTime creation;
    platform::SystemTime lastWrite;
    platform::SystemTime lastAccess;
    friend bool operator==(const HeaderTimes&, const HeaderTimes&) = default;
};

struct LockHeader {
    std::array<char, 4> tag{kLockTag[0], kLockTag[1], kLockTag[2], kLockTag[3]};
    std::uint32_t version = kLockVersion;
    // 8-bit text in the ANSI code page, zero-padded; all zero when nothing is recorded.
    std::array<std::uint8_t, kLockExtensionBytes> extension{};
    HeaderTimes times;
    std::uint32_t attributes = 0;
    std::uint32_t largeFlag = 0; // 1 when the plain size is kLargeFileThreshold or more
    std::uint64_t plainSize = 0;
};

using StoredLockHeader = std::array<std::uint8_t, kLockHeaderBytes>;

// Packs the fields little-endian and chains them into the stored form.
[[nodiscard]] StoredLockHeader ChainLockHeader(const LockHeader& header);
// Undoes the chaining in place from the front; a prefix of the stored form gives a prefix of the
// header, which is all that IsLockedFile needs.
void UnchainLockHeader(std::span<std::uint8_t> bytes);
// Fields of an unchained header.
[[nodiscard]] LockHeader ParseLockHeader(std::span<const std::uint8_t, kLockHeaderBytes> plain);

// Any value but 0 counts as set, so a damaged flag only widens the digest, which then fails.
[[nodiscard]] inline bool IsLargeFlagSet(std::uint32_t largeFlag) {
    return largeFlag != 0;
}

enum [[nodiscard]] ReadLockHeaderResult : int{
    kReadLockHeaderDone = 0,
    kReadLockHeaderBadTag = -3,
    kReadLockHeaderNewerVersion = -4, // above 1200, compared unsigned
    kReadLockHeaderReadFailed = -36,
};

// Reads the header from the start of the file; closes the file. Each reader of this header also takes
// a locked file held whole in memory.
[[nodiscard]] int ReadLockHeader(HeaderTimes& times, std::uint32_t& attributes, std::uint32_t& largeFlag,
                                 std::uint64_t& plainSize, platform::File file);
[[nodiscard]] int ReadLockHeader(HeaderTimes& times, std::uint32_t& attributes, std::uint32_t& largeFlag,
                                 std::uint64_t& plainSize, std::span<const std::uint8_t> locked);

enum [[nodiscard]] ReadHeaderTimesResult : int{
    kReadHeaderTimesDone = 0,
    kReadHeaderTimesReadFailed = -36,
};

// Checks neither tag nor version; closes the file.
[[nodiscard]] int ReadHeaderTimes(HeaderTimes& times, std::uint32_t& attributes, platform::File file);
[[nodiscard]] int ReadHeaderTimes(HeaderTimes& times, std::uint32_t& attributes, std::span<const std::uint8_t> locked);

enum [[nodiscard]] ReadHeaderExtensionResult : int{
    kReadHeaderExtensionDone = 0,
    kReadHeaderExtensionReadFailed = -36,
};

// The 256-byte field as stored, always followed by a zero byte; checks neither tag nor version;
// closes the file. The field comes from the file, not from us: it is returned unchecked, and the
// unlock side must refuse separators, "..", and control characters before it names anything.
[[nodiscard]] int ReadHeaderExtension(std::array<char, kLockExtensionBytes + 1>& extension, platform::File file);
[[nodiscard]] int ReadHeaderExtension(std::array<char, kLockExtensionBytes + 1>& extension,
                                      std::span<const std::uint8_t> locked);

enum [[nodiscard]] IsLockedFileResult : int{
    kIsLockedFileYes = 0,           kIsLockedFileNotOpened = -2,   kIsLockedFileBadTag = -3,
    kIsLockedFileNewerVersion = -4, kIsLockedFileReadFailed = -36,
};

// A locked file this version can read: tag and version from its first 320 bytes.
[[nodiscard]] int IsLockedFile(const std::u16string& path);
[[nodiscard]] int IsLockedFile(std::span<const std::uint8_t> locked); // never kIsLockedFileNotOpened

} // namespace kestrum::core
