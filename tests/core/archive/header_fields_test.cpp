// The bytes that ZipFolder writes into each header: versions, flags, methods, times, attributes.
#include <map>

#include <gtest/gtest.h>

#include "core/archive/folder_archiver.h"
#include "platform/clock.h"
#include "tests/core/archive/zip_test_files.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core {
namespace {

namespace fs = std::filesystem;
using test::HeaderFields;

constexpr std::int64_t kAccessed = 1600000000;
constexpr std::int64_t kModified = 1614834368; // 2021-03-04 05:06:08 UTC, 14:06:08 in UTC+9
constexpr std::int64_t kPackTime = 1700000000; // 2023-11-14 22:13:20 UTC, 07:13:20 on the 15th in UTC+9

// Packs a local date and time the way each header's DOS field holds it: the date goes in the high
// 16 bits (years since 1980 from bit 9, month from bit 5, day) and the time in the low 16 (hour
// from bit 11, minute from bit 5, seconds halved). For example, Dos(2021, 3, 4, 14, 6, 8) gives
// date 41<<9 | 3<<5 | 4 = 0x5264 and time 14<<11 | 6<<5 | 4 = 0x70C4, so 0x526470C4. Odd seconds
// lose one second.
std::uint32_t Dos(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second) {
    return (((year - 1980) << 9 | month << 5 | day) << 16) | (hour << 11 | minute << 5 | second / 2);
}

// Splits v into four bytes, lowest first, so 0x12345678 becomes 78 56 34 12.
std::vector<std::uint8_t> Le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// Builds the extra field expected in a local header: a two-byte ID, a little-endian length of 13
// (one flag byte plus three 4-byte times), the flag byte, then the times in the order m, a, c.
std::vector<std::uint8_t> LocalStamp(std::uint32_t m, std::uint32_t a, std::uint32_t c) {
    std::vector<std::uint8_t> field = {0x55, 0x54, 13, 0, 7};
    for (const std::uint32_t t : {m, a, c}) {
        const auto bytes = Le32(t);
        field.insert(field.end(), bytes.begin(), bytes.end());
    }
    return field;
}

// Builds the central header's version of the same field: the same ID and flag byte, but a length
// of 5 because only the modification time follows.
std::vector<std::uint8_t> CentralStamp(std::uint32_t m) {
    std::vector<std::uint8_t> field = {0x55, 0x54, 5, 0, 7};
    const auto bytes = Le32(m);
    field.insert(field.end(), bytes.begin(), bytes.end());
    return field;
}

class HeaderFieldsTest : public test::FreshUserTest {};

TEST_F(HeaderFieldsTest, EntriesCarryTheFixedConventions) {
    // POSIX reverses the sign in a TZ string, so "UTC-9" puts local time 9 hours ahead of UTC. The
    // DOS fields below are then expected in local time, while the stamps keep raw UTC seconds.
    platform::ScopedTimeZone tz("UTC-9");
    const fs::path top = user.root() / "w" / "pack";
    fs::create_directories(top / "sub");
    struct FileCase {
        const char* name;
        std::uint16_t method;
        std::uint32_t external;
    };
    // The stored ones show that the extension test ignores case and looks only at the last
    // extension, since data.zip.txt is deflated. Among the attribute values, the dot-named file
    // differs from a plain one only in the low byte, and the read-only file in both halves.
    const FileCase files[] = {
        {"DATA.ZIP", 0, 0x81800020}, {"x.Gz", 0, 0x81800020},   {"data.zip.txt", 8, 0x81800020},
        {"README", 8, 0x81800020},   {"ro.txt", 8, 0x81000021}, {".hidden", 8, 0x81800022},
    };
    for (const auto& file : files) {
        // 3000 repeated bytes deflate to far under 100 bytes, which the deflated check below
        // relies on. The name suffix makes each size distinct, for example 3006 for README.
        test::WriteBytes(top / file.name, std::string(3000, 'k') + file.name);
    }
    test::MakeReadOnly(top / "ro.txt");
    // The times are set in a loop after every file is written and made read-only, so none of those
    // steps comes after them.
    for (const auto& file : files) {
        test::SetTimes(top / file.name, kAccessed, kModified);
    }
    std::map<std::string, std::uint32_t> created;
    // Each file's creation time, in whole Unix seconds, keyed by its archive name, is the third
    // time the local stamp must carry.
    for (const auto& file : files) {
        platform::FileTimes times;
        ASSERT_EQ(platform::ReadFileTimes(test::U16(top / file.name), times), platform::FileResult::Ok);
        std::int64_t seconds = 0;
        std::uint32_t nanoseconds = 0;
        platform::UnixFromFileTime(times.creation, seconds, nanoseconds);
        created[std::string("pack/") + file.name] = static_cast<std::uint32_t>(seconds);
    }

    const fs::path archive = user.root() / "pack.zip";
    {
        // The fake clock lives only for the packing, and it is the time the folder entries get.
        platform::ScopedFakeClock clock(kPackTime);
        FolderArchiver archiver;
        ASSERT_EQ(archiver.ZipFolder(test::U16(top), test::U16(archive)), kZipFolderDone);
        // Seven, not eight: the top folder entry is not counted, as the empty-folder test below
        // also shows with a total of 0.
        EXPECT_EQ(archiver.packTotal, 7);
        EXPECT_EQ(archiver.packDone, 7);
    }

    const test::ArchiveFields fields = test::ReadHeaderFields(archive);
    EXPECT_EQ(fields.commentLength, 0);
    EXPECT_FALSE(fields.hasZip64Records);
    ASSERT_EQ(fields.entries.size(), 8u);
    EXPECT_EQ(fields.entries.front().name, "pack/");
    std::map<std::string, const HeaderFields*> byName;
    for (const auto& entry : fields.entries) {
        SCOPED_TRACE(entry.name);
        byName[entry.name] = &entry;
        // Whatever else differs between entries, the local and central headers of each entry must
        // agree on method, time, CRC and sizes.
        EXPECT_EQ(entry.versionMadeBy, 0x0B17);
        EXPECT_EQ(entry.localVersionNeeded, 20);
        EXPECT_EQ(entry.centralVersionNeeded, 20);
        EXPECT_EQ(entry.localFlags, 0);
        EXPECT_EQ(entry.centralFlags, 0);
        EXPECT_EQ(entry.localMethod, entry.centralMethod);
        EXPECT_EQ(entry.localDosTime, entry.centralDosTime);
        EXPECT_EQ(entry.localCrc, entry.centralCrc);
        EXPECT_EQ(entry.localCompressed, entry.centralCompressed);
        EXPECT_EQ(entry.localUncompressed, entry.centralUncompressed);
        EXPECT_EQ(entry.internalAttributes, 0);
    }
    for (const char* folder : {"pack/", "pack/sub/"}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(byName.count(folder));
        const HeaderFields& entry = *byName[folder];
        EXPECT_EQ(entry.centralMethod, 0);
        EXPECT_EQ(entry.externalAttributes, 0x41C00010u);
        EXPECT_EQ(entry.centralUncompressed, 0u);
        // kPackTime is 22:13:20 UTC on the 14th, so 07:13:20 on the 15th under UTC+9.
        EXPECT_EQ(entry.localDosTime, Dos(2023, 11, 15, 7, 13, 20));
        // Folders have no file times of their own here: all three slots carry the packing clock.
        EXPECT_EQ(entry.localExtra, LocalStamp(kPackTime, kPackTime, kPackTime));
        EXPECT_EQ(entry.centralExtra, CentralStamp(kPackTime));
    }
    for (const auto& file : files) {
        const std::string name = std::string("pack/") + file.name;
        SCOPED_TRACE(name);
        ASSERT_TRUE(byName.count(name));
        const HeaderFields& entry = *byName[name];
        EXPECT_EQ(entry.centralMethod, file.method);
        EXPECT_EQ(entry.externalAttributes, file.external);
        EXPECT_EQ(entry.centralUncompressed, 3000u + std::string(file.name).size());
        if (file.method == 0) {
            EXPECT_EQ(entry.centralCompressed, entry.centralUncompressed);
        } else {
            EXPECT_LT(entry.centralCompressed, 100u);
        }
        // The DOS field gets the UTC+9 time 14:06:08, while the stamps below keep kModified in
        // UTC.
        EXPECT_EQ(entry.localDosTime, Dos(2021, 3, 4, 14, 6, 8));
        EXPECT_EQ(entry.localExtra, LocalStamp(kModified, kAccessed, created[name]));
        EXPECT_EQ(entry.centralExtra, CentralStamp(kModified));
    }
}

TEST_F(HeaderFieldsTest, AnEmptyFolderIsOneFolderEntry) {
    const fs::path top = user.root() / "w" / "Empty";
    fs::create_directories(top);
    const fs::path archive = user.root() / "e.zip";
    FolderArchiver archiver;
    ASSERT_EQ(archiver.ZipFolder(test::U16(top), test::U16(archive)), kZipFolderDone);
    const auto fields = test::ReadHeaderFields(archive);
    // An empty folder still yields its own entry, so unpacking can recreate the folder itself.
    ASSERT_EQ(fields.entries.size(), 1u);
    EXPECT_EQ(fields.entries[0].name, "Empty/");
    EXPECT_EQ(archiver.packTotal, 0);

    const fs::path target = user.root() / "out" / "Unlocked";
    // The archive's top name "Empty" is not reused: its contents land directly in the given
    // target, which must end up as an existing, empty folder.
    EXPECT_EQ(archiver.UnzipFolder(test::U16(archive), test::U16(target)), kUnzipFolderDone);
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_TRUE(fs::is_empty(target));
}

} // namespace
} // namespace kestrum::core
