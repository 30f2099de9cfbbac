/*
 * Tests that MakeWorkFolders builds the Kestrum data folder with its Work, Zip and Target
 * subfolders under the fresh user's data home. It also checks that repeated calls keep what
 * already exists, and that any subfolder whose path would be too long is skipped.
 */
#include "core/groups/work_folders.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/fresh_user.h"

namespace kestrum::core {
namespace {

namespace fs = std::filesystem;

class WorkFoldersTest : public kestrum::test::FreshUserTest {};

TEST_F(WorkFoldersTest, MakesTheDataFolderAndItsWorkFoldersOnce) {
    const fs::path base = user.dataHome() / "Kestrum";
    fs::create_directories(base / "Work");
    std::ofstream(base / "Work" / "kept").put('x');
    MakeWorkFolders();
    // The second call must succeed over existing folders, and the file placed in Work beforehand
    // must survive both calls.
    MakeWorkFolders();
    for (const char* sub : {"Work", "Zip", "Target"}) {
        EXPECT_TRUE(fs::is_directory(base / sub)) << sub;
    }
    EXPECT_TRUE(fs::exists(base / "Work" / "kept"));
}

TEST_F(WorkFoldersTest, OverlongPathsAreLeftAlone) {
    // .../Kestrum has 255 units: Zip makes 259 and is made, Work 260 and Target 262 are not.
    const fs::path deep = user.root() / std::string(254 - user.root().string().size() - 8, 'd');
    // Points the data home at the deep path for the rest of this test.
    user.setEnv("XDG_DATA_HOME", deep.string());
    MakeWorkFolders();
    EXPECT_TRUE(fs::is_directory(deep / "Kestrum"));
    EXPECT_TRUE(fs::is_directory(deep / "Kestrum" / "Zip"));
    EXPECT_FALSE(fs::exists(deep / "Kestrum" / "Work"));
    EXPECT_FALSE(fs::exists(deep / "Kestrum" / "Target"));
}

} // namespace
} // namespace kestrum::core
