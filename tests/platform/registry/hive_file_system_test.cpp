// The hive where its file or file system fails: reads go on on a full and on a read-only file system
// (also for a hive that an earlier version kept with a write-ahead log), an absent hive reads as empty
// without being made, and a damaged one reads as empty and is set aside by the next write; a write
// told done is on disk, the delete of the journal that commits it included.
#include "platform/registry.h"
#include "platform/sqlite_db.h"
#include "platform/text.h"
#include "tests/support/fresh_user.h"
#include "tests/support/small_file_system.h"
#include "tests/support/sync_recorder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kestrum::platform {
namespace {

namespace fs = std::filesystem;
using HiveFileSystemTest = test::FreshUserTest;

constexpr std::u16string_view kLogin = u"Software\\Kestrum\\Kestrum\\Login";
constexpr std::u16string_view kSettings = u"Software\\Kestrum\\Kestrum\\Settings";
const std::vector<std::uint8_t> kBlob(432, 0x5A);

fs::path HivePath() {
    return ToUtf8(RegistryHivePath());
}

void WriteSample() {
    ASSERT_EQ(SetBinaryValue(kLogin, u"pw", kBlob, MissingKey::kCreate), RegistryResult::kSuccess);
    ASSERT_EQ(SetDwordValue(kSettings, u"loginMode", 1, MissingKey::kCreate), RegistryResult::kSuccess);
}

void ExpectSample() {
    std::vector<std::uint8_t> blob;
    EXPECT_EQ(GetBinaryValue(kLogin, u"pw", blob), RegistryResult::kSuccess);
    EXPECT_EQ(blob, kBlob);
    std::uint32_t mode = 0;
    EXPECT_EQ(GetDwordValue(kSettings, u"loginMode", mode), RegistryResult::kSuccess);
    EXPECT_EQ(mode, 1u);
    RegistryValue missing;
    EXPECT_EQ(GetValue(kLogin, u"NewPw", missing), RegistryResult::kNotFound);
}

// The hive as an earlier version left it: the same tables in write-ahead-log mode.
void MakeLoggedHive() {
    WriteSample();
    SqliteDatabase db;
    ASSERT_TRUE(db.Open(HivePath().string(), 1000));
    ASSERT_TRUE(db.Exec("PRAGMA journal_mode=WAL"));
}

int JournalModeByte() {
    std::ifstream in(HivePath(), std::ios::binary);
    in.seekg(18);
    return in.get();
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct FileSystemFault {
    const char* name;
    std::function<bool(test::SmallFileSystem&)> apply;
};

const FileSystemFault kFaults[] = {
    {"Full", [](test::SmallFileSystem& fileSystem) { return fileSystem.Fill(); }},
    {"ReadOnly", [](test::SmallFileSystem& fileSystem) { return fileSystem.MakeReadOnly(); }},
};

TEST_F(HiveFileSystemTest, ValuesStayReadableOnAFullAndOnAReadOnlyFileSystem) {
    for (const bool logged : {false, true}) {
        for (const FileSystemFault& fault : kFaults) {
            SCOPED_TRACE(std::string(fault.name) + (logged ? " logged" : ""));
            const fs::path config = user.root() / (std::string("config-") + fault.name + (logged ? "-wal" : ""));
            user.setEnv("XDG_CONFIG_HOME", config.string());
            test::SmallFileSystem fileSystem(config, 1 << 20);
            KESTRUM_SKIP_UNLESS_MOUNTED(fileSystem);
            logged ? MakeLoggedHive() : WriteSample();
            ASSERT_TRUE(fault.apply(fileSystem));

            ExpectSample();
            EXPECT_EQ(SetDwordValue(kSettings, u"loginMode", 2), RegistryResult::kFailure);
            ExpectSample();
        }
    }
}

TEST_F(HiveFileSystemTest, AHiveOfAnEarlierVersionIsReadAndLeavesTheLog) {
    MakeLoggedHive();
    ASSERT_EQ(JournalModeByte(), 2);
    ExpectSample();
    EXPECT_EQ(JournalModeByte(), 1);
    EXPECT_FALSE(fs::exists(HivePath().string() + "-wal"));
}

TEST_F(HiveFileSystemTest, AnAbsentHiveReadsAsEmptyAndIsNotMadeByReading) {
    RegistryValue value;
    EXPECT_EQ(GetValue(kLogin, u"pw", value), RegistryResult::kNotFound);
    EXPECT_EQ(OpenKey(kLogin), RegistryResult::kNotFound);
    std::vector<std::u16string> names{u"stale"};
    EXPECT_EQ(ListSubkeys(u"Software", names), RegistryResult::kNotFound);
    EXPECT_FALSE(fs::exists(HivePath().parent_path()));
}

TEST_F(HiveFileSystemTest, ADamagedHiveReadsAsEmptyAndTheNextWriteSetsItAsideForANewOne) {
    struct Damage {
        const char* name;
        std::function<void()> apply;
    } const damages[] = {
        {"Garbage", [] { std::ofstream(HivePath(), std::ios::binary | std::ios::trunc) << std::string(8192, 'x'); }},
        {"Truncated", [] { fs::resize_file(HivePath(), 4096); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        user.setEnv("XDG_CONFIG_HOME", (user.root() / (std::string("config-") + damage.name)).string());
        WriteSample();
        for (int i = 0; i < 40; ++i) {
            // Enough rows that the values lie beyond the first page.
            ASSERT_EQ(SetBinaryValue(kSettings, u"v" + FromUtf8(std::to_string(i)), kBlob), RegistryResult::kSuccess);
        }
        damage.apply();
        const std::string damaged = Bytes(HivePath());

        RegistryValue value;
        EXPECT_EQ(GetValue(kLogin, u"pw", value), RegistryResult::kNotFound);
        EXPECT_EQ(SetBinaryValue(kLogin, u"pw", kBlob, MissingKey::kCreate), RegistryResult::kSuccess);
        std::vector<std::uint8_t> blob;
        EXPECT_EQ(GetBinaryValue(kLogin, u"pw", blob), RegistryResult::kSuccess);
        EXPECT_EQ(GetValue(kSettings, u"v1", value), RegistryResult::kNotFound);

        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(HivePath().parent_path())) {
            if (entry.path().filename().string().starts_with("registry.sqlite3.damaged-")) {
                aside.push_back(entry.path());
            }
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(Bytes(aside[0]), damaged);
    }
}

// A commit in rollback-journal mode is the journal's delete: only a flush of the folder after it keeps
// a power cut from rolling the write back.
TEST_F(HiveFileSystemTest, EachWriteFlushesTheHiveFolderAfterItsJournalIsDeleted) {
    WriteSample();
    const std::string hive = HivePath().string();
    const test::SyncRecorder recorder;
    ASSERT_EQ(SetDwordValue(kSettings, u"dnd", 2, MissingKey::kCreate), RegistryResult::kSuccess);
    const int committed = recorder.Find(test::SyncEvent::Delete, hive + "-journal");
    ASSERT_GE(committed, 0);
    EXPECT_GT(recorder.Find(test::SyncEvent::Flush, HivePath().parent_path().string(), committed), committed);
}

} // namespace
} // namespace kestrum::platform
