// The folder walker's own refusals: a listing that would leave an entry out, a removal that cannot tell
// whether another open of ours holds the file.
#include "platform/tree_walker.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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

} // namespace
} // namespace kestrum::platform::test
