// A package the user is handed is unpacked only within what a locked folder may hold and only when it
// fits the disk; a refused one leaves nothing in the staging folder.
#include "update/msiexec/package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/core/archive/zip_test_files.h"
#include "tests/support/fresh_user.h"
#include "tests/support/small_file_system.h"

namespace kestrum::update {
namespace {

namespace fs = std::filesystem;
using test::CraftedEntry;

// This is a minimal manifest, so that only the entry under test can cause a refusal.
constexpr const char* kManifest = "[Product]\nName=Kestrum 730\nVersion=7.3.0\n";

class PackageTest : public test::FreshUserTest {
protected:
    fs::path staging() const { return user.root() / "staging"; }
    // Creates the staging folder first, then returns OpenPackage's result and throws away the
    // manifest it read.
    int Open(const fs::path& package) {
        fs::create_directories(staging());
        PackageManifest manifest;
        return OpenPackage(platform::FromUtf8(package.string()), platform::FromUtf8(staging().string()), manifest);
    }
    bool StagingIsEmpty() const { return fs::is_empty(staging()); }
};

// Makes an entry holding four bytes whose header claims the given size, which tests size limits
// without writing that much data.
CraftedEntry Claiming(const char* name, std::uint32_t declared) {
    CraftedEntry entry(name, "tiny");
    entry.declaredSize = declared;
    return entry;
}

TEST_F(PackageTest, MoreThanALockedFolderHoldsIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* label;
        std::vector<CraftedEntry> entries;
    };
    // 0x80000000 is 2 GiB in one entry, and two 0x40000000 entries reach the same total together,
    // so the sum is checked as well as each entry.
    const Case cases[] = {
        {"one_entry_past_the_total", {CraftedEntry("manifest.ini", kManifest), Claiming("lib/big", 0x80000000u)}},
        {"entries_past_the_total_together",
         {CraftedEntry("manifest.ini", kManifest), Claiming("lib/a", 0x40000000u), Claiming("lib/b", 0x40000000u)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Staging is cleared on each pass, so StagingIsEmpty sees only this case's output.
        fs::remove_all(staging());
        const fs::path package = user.root() / (std::string(c.label) + ".msi");
        test::CraftArchive(package, c.entries);
        EXPECT_EQ(Open(package), kPackageUnreadable);
        EXPECT_TRUE(StagingIsEmpty());
    }
}

TEST_F(PackageTest, Zip64RecordsAreRefused) {
    CraftedEntry wide("lib/kestrum", "program");
    wide.zip64 = true;
    const fs::path package = user.root() / "zip64.msi";
    test::CraftArchive(package, {CraftedEntry("manifest.ini", kManifest), wide});
    EXPECT_EQ(Open(package), kPackageUnreadable);
    EXPECT_TRUE(StagingIsEmpty());
}

TEST_F(PackageTest, APackageLargerThanTheFreeSpaceIsNotUnpacked) {
    // Makes a 1 MiB file system, and the test is skipped where it cannot be mounted.
    test::SmallFileSystem disk(user.root() / "small", 1 << 20);
    KESTRUM_SKIP_UNLESS_MOUNTED(disk);
    // Zeros deflate to almost nothing: a few kilobytes that would fill the disk.
    CraftedEntry bomb("lib/zeros", std::string(4 << 20, '\0'), 8);
    const fs::path package = user.root() / "bomb.msi";
    test::CraftArchive(package, {CraftedEntry("manifest.ini", kManifest), bomb});
    // Confirms that the archive itself is small, so the refusal comes from the unpacked size, not
    // the file size.
    ASSERT_LT(fs::file_size(package), 64u << 10);

    const fs::path stagingOnDisk = disk.path() / "staging";
    fs::create_directories(stagingOnDisk);
    PackageManifest manifest;
    EXPECT_EQ(OpenPackage(platform::FromUtf8(package.string()), platform::FromUtf8(stagingOnDisk.string()), manifest),
              kPackageUnreadable);
    EXPECT_TRUE(fs::is_empty(stagingOnDisk));
}

} // namespace
} // namespace kestrum::update
