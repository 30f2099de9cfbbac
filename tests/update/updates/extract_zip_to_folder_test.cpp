/*
 * Checks ExtractZipToFolder on archives built entry by entry. Each case unpacks into a fresh
 * folder, then compares the result code and the tree below the target, and checks that nothing
 * appeared beside or above the target. The first entry's top part is cut from every name. The
 * cases therefore probe what is left after that cut: separators, parent steps, names shorter than
 * the cut, a file where the folder was, and paths near 260 units.
 */
#include "update/updates/extract_zip_to_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text.h"
#include "tests/core/archive/zip_test_files.h"
#include "tests/support/fresh_user.h"

namespace kestrum::update {
namespace {

namespace fs = std::filesystem;
using test::CraftedEntry;

class ExtractZipToFolderTest : public test::FreshUserTest {
protected:
    // The target sits one level below outer, so anything written beside the target shows up in
    // outer's listing.
    fs::path outer() const { return user.root() / "outer"; }
    fs::path target() const { return outer() / "temp"; }
    // Removes and recreates both folders before each extraction so that no case sees another
    // case's files. The archive lies outside outer, so it never counts in outer's listing.
    int Extract(const std::vector<CraftedEntry>& entries) {
        fs::remove_all(outer());
        fs::create_directories(target());
        const fs::path archive = user.root() / "a.zip";
        test::CraftArchive(archive, entries);
        return ExtractZipToFolder(platform::FromUtf8(archive.string()), platform::FromUtf8(target().string()));
    }
};

TEST_F(ExtractZipToFolderTest, NamesLoseTheFirstEntrysTopPartAndNeverLeaveTheFolder) {
    struct Case {
        const char* label;
        std::vector<CraftedEntry> entries;
        int result;
        std::vector<std::string> tree; // below the target folder
    };
    // Full paths of 250 units, which a folder below could not take, and of 260, which no path may have.
    const std::string longName(250 - target().string().size() - 1, 'n');
    // Worked example: with a 40-unit target path, longName has 209 units and target/longName
    // reaches 250, while overlongName has 219 units and target/overlongName reaches exactly 260.
    const std::string overlongName(260 - target().string().size() - 1, 'n');
    const Case cases[] = {
        {"a plain member", {{"SetupKestrum.msi", "package"}}, kExtractDone, {"SetupKestrum.msi"}},
        {"a folder's contents", {{"top/"}, {"top/a", "1"}, {"top/sub/b", "2"}}, kExtractDone, {"a", "sub/", "sub/b"}},
        // The part cut at the first entry's position leaves "\\....\x": its separators go, the rest stays inside.
        {"a separator left after the cut", {{"to0/"}, {"top\\\\....\\x", "evil"}}, kExtractDone, {"..../", "..../x"}},
        {"a parent step left after the cut", {{"a/"}, {"a/..", "evil"}}, kExtractBadPath, {}},
        {"parent steps in front", {{"../../x", "evil"}}, kExtractDone, {"x"}},
        {"a file in the place of the folder", {{"ab/"}, {"ab", "evil"}}, kExtractItemFailed, {}},
        {"a name shorter than the cut", {{"long/"}, {"x", "evil"}}, kExtractItemFailed, {}},
        {"a folder path too long for a file below it", {{"d/"}, {"d/" + longName + "/"}}, kExtractBadPath, {}},
        {"a path of 260 units", {{"d/"}, {"d/" + overlongName, "1"}}, kExtractBadPath, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Extract(c.entries), c.result);
        EXPECT_EQ(test::TreeListing(target()), c.tree);
        // The outer listing holds the target itself plus its tree, so any extra entry means
        // something was written beside the target.
        EXPECT_EQ(test::TreeListing(outer()).size(), 1 + c.tree.size()) << "something landed beside the target";
        // Parent steps such as those in "../../x" must never let a file reach the user root.
        EXPECT_FALSE(fs::exists(user.root() / "x"));
    }
}

TEST_F(ExtractZipToFolderTest, WhatIsNoArchiveCannotBeOpened) {
    fs::create_directories(target());
    // A file that starts like an archive but stops short: opening it must fail and leave the
    // target empty.
    test::WriteBytes(user.root() / "a.zip", "PK\x03\x04 and nothing more");
    EXPECT_EQ(
        ExtractZipToFolder(platform::FromUtf8((user.root() / "a.zip").string()), platform::FromUtf8(target().string())),
        kExtractCannotOpen);
    EXPECT_TRUE(fs::is_empty(target()));
}

} // namespace
} // namespace kestrum::update
