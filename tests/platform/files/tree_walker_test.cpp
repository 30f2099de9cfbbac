// The folder walker's own refusals: a listing that would leave an entry out, a removal that cannot tell
// whether another open of ours holds the file; and a delete that its owner's own modes do not stop.
#include "platform/tree_walker.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "tests/platform/files/files_fixture.h"
#include "tests/support/without_overrides.h"

namespace kestrum::platform::test {
namespace {

using TreeWalkerTest = FilesTest;

// Where the file system keeps no kind for its entries, each is looked at: one that cannot be (the
// folder may be read but not searched) fails the listing instead of going missing from a pack.
TEST_F(TreeWalkerTest, AnEntryWhoseKindCannotBeLearntFailsTheListing) {
    std::filesystem::create_directory(Native("box"));
    WriteText("box/file", "x");
    std::filesystem::create_directory(Native("box/sub"));
    Folder box;
    ASSERT_EQ(box.Open(Path("box")), FileResult::Ok);
    struct Case {
        const char* name;
        bool kindsKept;
        bool searchable;
        bool listed;
    };
    for (const Case& c :
         {Case{"kinds kept, not searchable", true, false, true}, Case{"kinds looked at", false, true, true},
          Case{"kinds looked at, not searchable", false, false, false}}) {
        SCOPED_TRACE(c.name);
        ::chmod(Native("box").c_str(), c.searchable ? 0555 : 0444);
        IgnoreEntryTypes(!c.kindsKept);
        std::vector<WalkEntry> entries;
        FileResult listed;
        {
            kestrum::test::WithoutOverrides other;
            listed = box.List(entries);
        }
        IgnoreEntryTypes(false);
        EXPECT_EQ(listed == FileResult::Ok, c.listed);
        if (c.listed) {
            std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.native < b.native; });
            ASSERT_EQ(entries.size(), 2u);
            EXPECT_EQ(entries[0].kind, EntryKind::File);
            EXPECT_EQ(entries[1].kind, EntryKind::Directory);
        }
    }
    ::chmod(Native("box").c_str(), 0755);
}

// Without a descriptor left, whether another open of ours holds the file cannot be told: the
// removal fails rather than delete a file in use.
TEST_F(TreeWalkerTest, ARemovalThatCannotTakeTheShareLockFails) {
    std::filesystem::create_directory(Native("box"));
    WriteText("box/held", "x");
    Folder box;
    ASSERT_EQ(box.Open(Path("box")), FileResult::Ok);
    File holder;
    ASSERT_EQ(holder.Open(Path("box/held"), "rb"), FileResult::Ok);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd; (fd = ::dup(0)) >= 0;) {
        taken.push_back(fd);
    }
    const FileResult removed = box.RemoveFile("held");
    for (const int fd : taken) {
        ::close(fd);
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_NE(removed, FileResult::Ok);
    EXPECT_TRUE(Exists("box/held"));
    EXPECT_EQ(box.RemoveFile("held"), FileResult::SharingViolation);
}

// Folders their owner may not read, search or change, one inside another, are deleted as root deletes
// them: the owner's modes bind the owner, and a delete opens each folder to it first. As root, the tree
// is given to another user who deletes it, so that no override of root's is what lets it pass.
TEST_F(TreeWalkerTest, ADeleteTakesFoldersTheirOwnerMayNotReadSearchOrChange) {
    constexpr unsigned kNobody = 65534;
    const unsigned modes[] = {0, 0100, 0200, 0300, 0400, 0500, 0600};
    std::filesystem::create_directory(Native("box"));
    std::vector<std::string> closed;
    for (const unsigned mode : modes) {
        const std::string folder = "box/tree/m" + std::to_string(mode);
        std::filesystem::create_directories(Native(folder + "/inner"));
        WriteText(folder + "/file", "x");
        WriteText(folder + "/inner/file", "x");
        closed.push_back(folder + "/inner");
        closed.push_back(folder);
    }
    if (::geteuid() == 0) {
        for (const auto& item : std::filesystem::recursive_directory_iterator(Native("box"))) {
            ASSERT_EQ(::lchown(item.path().c_str(), kNobody, kNobody), 0);
        }
        ASSERT_EQ(::lchown(Native("box").c_str(), kNobody, kNobody), 0);
    }
    for (std::size_t i = 0; i < closed.size(); ++i) {
        ASSERT_EQ(::chmod(Native(closed[i]).c_str(), modes[i / 2]), 0);
    }
    Folder box;
    ASSERT_EQ(box.Open(Path("box")), FileResult::Ok);
    bool deleted;
    {
        kestrum::test::WithoutOverrides other;
        deleted = DeleteTreeIn(box, "tree", Path("box/tree").size());
    }
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(Exists("box/tree"));
    // What a failed delete left is opened again, so that the scratch folder can go.
    for (auto folder = closed.rbegin(); folder != closed.rend(); ++folder) {
        (void)::chmod(Native(*folder).c_str(), 0700);
    }
}

} // namespace
} // namespace kestrum::platform::test
