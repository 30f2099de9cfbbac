// Test helpers for the archiver: scratch trees, the header fields of a written archive read back
// byte by byte, and archives crafted through minizip with whatever headers a case needs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrum::test {

std::u16string U16(const std::filesystem::path& path);

void WriteBytes(const std::filesystem::path& path, const std::string& content);
std::string ReadBytes(const std::filesystem::path& path);
// Unix seconds for last access and last write.
void SetTimes(const std::filesystem::path& path, std::int64_t accessed, std::int64_t modified);
// Takes every write bit away, as the read-only attribute does.
void MakeReadOnly(const std::filesystem::path& path);
bool IsReadOnly(const std::filesystem::path& path);

// One entry's fields from both of its headers.
struct HeaderFields {
    std::string name;
    std::uint16_t versionMadeBy = 0;
    std::uint16_t localVersionNeeded = 0, centralVersionNeeded = 0;
    std::uint16_t localFlags = 0, centralFlags = 0;
    std::uint16_t localMethod = 0, centralMethod = 0;
    std::uint32_t localDosTime = 0, centralDosTime = 0;
    std::uint32_t localCrc = 0, centralCrc = 0;
    std::uint32_t localCompressed = 0, centralCompressed = 0;
    std::uint32_t localUncompressed = 0, centralUncompressed = 0;
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::vector<std::uint8_t> localExtra, centralExtra;
};

struct ArchiveFields {
    std::vector<HeaderFields> entries;
    std::uint16_t commentLength = 0;
    bool hasZip64Records = false;
};

// Reads the end record (an archive without a comment), the central directory and each local header.
ArchiveFields ReadHeaderFields(const std::filesystem::path& archive);

// An entry written through minizip's raw mode, so that every header field and the data are the
// case's own: a wrong CRC, data that ends early, odd extra fields.
struct CraftedEntry {
    CraftedEntry(std::string entryName, std::string content = {}, int entryMethod = 0)
        : name(std::move(entryName)), data(std::move(content)), method(entryMethod) {}

    std::string name;                          // stored bytes
    std::string data;                          // uncompressed content
    int method = 0;                            // 0 stored, 8 deflated
    std::optional<std::uint32_t> crc;          // default: the real CRC
    std::optional<std::size_t> keepDataBytes;  // cut the stored or deflated data to this many bytes
    std::optional<std::uint32_t> declaredSize; // the uncompressed size the headers claim (default: the real one)
    bool zip64 = false;                        // ZIP64 fields in the local header
    std::vector<std::uint8_t> localExtra;
    std::vector<std::uint8_t> centralExtra;
    std::uint16_t versionMadeBy = 0x0B17;
    std::uint32_t externalAttributes = 0;
    std::uint32_t dosDateTime = 0x52A46000; // 2021-05-04 12:00:00
    const char* password = nullptr;         // encrypts the entry (not raw then)
};

void CraftArchive(const std::filesystem::path& archive, const std::vector<CraftedEntry>& entries);

// An archive of empty stored entries ending in ZIP64 records, as archives of more than 65,535 entries
// must (minizip's own writer makes such archives that its reader cannot open).
void WriteZip64Archive(const std::filesystem::path& archive, const std::vector<std::string>& names);

// Every path below root, "/"-joined and relative, folders with a trailing "/".
std::vector<std::string> TreeListing(const std::filesystem::path& root);

} // namespace kestrum::test
