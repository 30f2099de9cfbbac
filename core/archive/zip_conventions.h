// The fixed header fields of a packed folder: version words, the extended-timestamp extra field,
// MS-DOS dates, external attributes and the choice between storing and deflating an entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/file_times.h"

namespace kestrum::core::zip {

inline constexpr std::uint16_t kVersionMadeBy = 0x0B17; // host 11, ZIP format version 2.3
inline constexpr int kDeflateLevel = 8;
inline constexpr std::uint16_t kTimestampFieldId = 0x5455;
inline constexpr std::uint8_t kTimestampFlags = 7; // modification, access and creation time present
inline constexpr std::size_t kLocalTimestampFieldSize = 4 + 13;
inline constexpr std::size_t kCentralTimestampFieldSize = 4 + 5;
inline constexpr std::uint32_t kFolderExternalAttributes = 0x41C00010;
// The longest entry name in bytes (a folder's with its "/").
inline constexpr std::size_t kMaxEntryNameBytes = 259;

std::array<std::uint8_t, kLocalTimestampFieldSize> LocalTimestampField(std::uint32_t modified, std::uint32_t accessed,
                                                                       std::uint32_t created);
std::array<std::uint8_t, kCentralTimestampFieldSize> CentralTimestampField(std::uint32_t modified);

struct ExtendedTimes {
    std::optional<std::uint32_t> modified;
    std::optional<std::uint32_t> accessed;
    std::optional<std::uint32_t> created;
};

// The data of the first field with that header ID in an extra-field area; a field that runs past
// the area ends the search.
std::optional<std::span<const std::uint8_t>> FindExtraField(std::span<const std::uint8_t> extra, std::uint16_t id);
// The field of ZIP64 sizes and offsets, which a locked folder's archive never has.
inline constexpr std::uint16_t kZip64FieldId = 0x0001;

// Reads the first extended-timestamp field of an extra-field area. A field that runs past the
// area ends the walk, and a time that its flag announces but its own size does not hold is absent.
ExtendedTimes ParseExtendedTimestamp(std::span<const std::uint8_t> extra);

// Unix seconds as the field stores them, held to what 32 unsigned bits can say.
std::uint32_t UnixSecondsOf(platform::FileTime time);
platform::FileTime FileTimeOfUnixSeconds(std::uint32_t seconds);

// The MS-DOS date (high word) and time (low word) of a local time, held to 1980..2107.
std::uint32_t DosDateTimeOf(const platform::SystemTime& local);
// nullopt when the fields name no moment.
std::optional<platform::SystemTime> LocalTimeOfDosDateTime(std::uint32_t dosDateTime);

// External attributes of a file entry from its Windows attributes.
std::uint32_t FileExternalAttributes(std::uint32_t windowsAttributes);
// Windows attributes of an entry, read as the host byte of its version-made-by word says.
std::uint32_t AttributesOfEntry(std::uint16_t versionMadeBy, std::uint32_t externalAttributes);

// Names whose extension marks data that is already compressed are stored, every other file deflated.
bool IsStoredName(std::u16string_view fileName);

} // namespace kestrum::core::zip
