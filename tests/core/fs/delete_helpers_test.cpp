/*
 * Checks the delete helpers in a fresh user's temporary folder. DeleteFolderTree must remove
 * read-only trees, remove links as links and handle names that are not UTF-8. DeleteFileRetry and
 * DeleteNonFolderRetry retry a file held open. Paths are built in native form under tmpDir and
 * handed over as UTF-16 through platform::FromUtf8. platform::ScopedFakeClock records retry delays
 * instead of waiting them out, and platform::ScopedFault forces a failing delete.
 */
#include "core/fs/delete_helpers.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/dir_listing.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/tree_walker.h"
#include "tests/support/fresh_user.h"
#include "tests/support/link_swap.h"
#include "tests/support/without_overrides.h"

namespace kestrum::core {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

class DeleteHelpersTest : public test::FreshUserTest {
protected:
    // Native builds paths under the fresh user's temporary folder, and Path gives the same path as
    // UTF-16 for the helpers under test.
    fs::path Native(const std::string& name) const { return user.tmpDir() / name; }
    std::u16string Path(const std::string& name) const { return platform::FromUtf8(Native(name).string()); }
    void WriteText(const std::string& name, const std::string& text) const {
        std::ofstream(Native(name), std::ios::binary) << text;
    }
    // lstat does not follow links, so a link counts as present even when its target is gone, and a
    // target is never mistaken for the link.
    bool Exists(const std::string& name) const {
        struct stat st {};
        return ::lstat(Native(name).c_str(), &st) == 0;
    }
    // A tree whose files and folders are read-only, the top folder included.
    void MakeReadOnlyTree(const std::string& top) const {
        // Folders get 0555 and files 0444, with the top folder last. The tree includes an empty
        // folder and a dot-file two levels deep.
        fs::create_directories(Native(top + "/a/b"));
        fs::create_directories(Native(top + "/empty"));
        WriteText(top + "/top.txt", "x");
        WriteText(top + "/a/mid.txt", "x");
        WriteText(top + "/a/b/.deep", "x");
        for (const char* file : {"/top.txt", "/a/mid.txt", "/a/b/.deep"}) {
            ::chmod(Native(top + file).c_str(), 0444);
        }
        for (const char* folder : {"/a/b", "/a", "/empty", ""}) {
            ::chmod(Native(top + folder).c_str(), 0555);
        }
    }
};

TEST_F(DeleteHelpersTest, DeletesReadOnlyTreesWithOrWithoutTrailingSlash) {
    // The tree is rebuilt on each pass because the first pass deletes it.
    for (const char* suffix : {"", "/"}) {
        MakeReadOnlyTree("tree");
        EXPECT_EQ(DeleteFolderTree(Path("tree") + platform::FromUtf8(suffix)), kFolderTreeDeleted) << suffix;
        EXPECT_FALSE(Exists("tree"));
    }
}

TEST_F(DeleteHelpersTest, RemovesLinksWithoutTouchingWhatTheyPointAt) {
    fs::create_directories(Native("outside/keep"));
    WriteText("outside/keep/file", "x");
    ::chmod(Native("outside/keep/file").c_str(), 0444);
    fs::create_directories(Native("tree/sub"));
    // One link points at a folder outside the tree and one at a file outside it. Deleting the tree
    // must unlink both without entering or changing their targets.
    ASSERT_EQ(::symlink(Native("outside").c_str(), Native("tree/to_outside").c_str()), 0);
    ASSERT_EQ(::symlink(Native("outside/keep/file").c_str(), Native("tree/sub/to_file").c_str()), 0);
    ASSERT_EQ(DeleteFolderTree(Path("tree")), kFolderTreeDeleted);
    EXPECT_FALSE(Exists("tree"));
    EXPECT_TRUE(Exists("outside/keep/file"));
    struct stat st {};
    ASSERT_EQ(::stat(Native("outside/keep/file").c_str(), &st), 0);
    // The target's mode stays 0444, so the deleter changed no permissions through the link.
    EXPECT_EQ(st.st_mode & 0777, 0444u);

    // A link given as the folder itself is no folder of its own.
    ASSERT_EQ(::symlink(Native("outside").c_str(), Native("link").c_str()), 0);
    EXPECT_EQ(DeleteFolderTree(Path("link")), kFolderTreeNotDeleted);
    // A trailing slash does not make the link count as its target folder.
    EXPECT_EQ(DeleteFolderTree(Path("link/")), kFolderTreeNotDeleted);
    EXPECT_TRUE(Exists("outside/keep/file"));
}

TEST_F(DeleteHelpersTest, SubFolderSwappedForALinkMidWalkNeverLeadsOutOfTheTree) {
    // Swapped once the tree's listing names it, or once its own listing is taken (the walk is then
    // inside it): either way the victim's private file, of the same name, stays.
    struct Case {
        const char* trigger;
        bool treeGoes; // whether the whole tree can still be deleted
    };
    // Only the second case leaves the tree behind, and the delete then reports failure rather than
    // success.
    for (const Case& c : {Case{"sub", true}, Case{"same.txt", false}}) {
        SCOPED_TRACE(c.trigger);
        fs::create_directories(Native("tree/sub"));
        fs::create_directories(Native("victim"));
        WriteText("tree/sub/same.txt", "mine");
        WriteText("victim/same.txt", "private");
        ::chmod(Native("victim/same.txt").c_str(), 0600);
        int result = 0;
        {
            // The swap is scoped to this block, so it is undone before the checks and cleanup
            // below.
            test::LinkSwapAtListing swap({Native("tree/sub"), Native("victim"), Native("moved"), c.trigger});
            result = DeleteFolderTree(Path("tree"));
            ASSERT_TRUE(swap.swapped());
        }
        EXPECT_TRUE(Exists("victim/same.txt"));
        EXPECT_EQ(result, c.treeGoes ? kFolderTreeDeleted : kFolderTreeNotDeleted);
        EXPECT_EQ(Exists("tree"), !c.treeGoes);
        // Everything is removed on each pass, so the second case starts from nothing.
        fs::remove_all(Native("tree"));
        fs::remove_all(Native("moved"));
        fs::remove_all(Native("victim"));
    }
}

TEST_F(DeleteHelpersTest, TreeRefusesFilesNothingAndStopsAtTheFirstFailure) {
    WriteText("file", "x");
    // A plain file, a missing path and an empty path are all refused, and nothing is deleted.
    EXPECT_EQ(DeleteFolderTree(Path("file")), kFolderTreeNotDeleted);
    EXPECT_EQ(DeleteFolderTree(Path("absent")), kFolderTreeNotDeleted);
    EXPECT_EQ(DeleteFolderTree(u""), kFolderTreeNotDeleted);
    EXPECT_TRUE(Exists("file"));

    fs::create_directories(Native("tree"));
    WriteText("tree/held", "x");
    platform::File holder;
    // Holding the file open through platform::File keeps it from being deleted, and the tree
    // delete reports failure instead of going past it.
    ASSERT_EQ(holder.Open(Path("tree/held"), "rb"), platform::FileResult::Ok);
    EXPECT_EQ(DeleteFolderTree(Path("tree")), kFolderTreeNotDeleted);
    EXPECT_TRUE(Exists("tree/held"));
}

TEST_F(DeleteHelpersTest, TreeWithANameThatIsNotUtf8IsDeletedByItsOwnBytes) {
    // The odd name must never be read as its U+FFFD look-alike: beside the tree, a file of that reading
    // stays; inside it, both go.
    const std::string odd = "pair/n\xff";
    const std::string lookAlike = "pair/n\xef\xbf\xbd";
    const std::string outside = "n\xef\xbf\xbd";
    // The sub-folder name also ends in a byte that is not UTF-8, so raw names must be kept at
    // every level of the walk.
    fs::create_directories(Native("pair/sub\xfe"));
    WriteText(lookAlike, "x");
    WriteText(odd, "x");
    WriteText("pair/sub\xfe/inner", "x");
    WriteText(outside, "keep");
    // lookAlike lies inside pair and is deleted with it. outside is at the top level and must
    // stay.
    EXPECT_EQ(DeleteFolderTree(Path("pair")), kFolderTreeDeleted);
    EXPECT_FALSE(Exists("pair"));
    EXPECT_TRUE(Exists(outside));
}

TEST_F(DeleteHelpersTest, FileRetryAnswersByWhatThePathNames) {
    // The same names for both: only DeleteNonFolderRetry leaves a folder whole.
    struct Case {
        std::string name;
        int expected;
        int nonFolder;
        bool remains;
    };
    // The columns are the DeleteFileRetry result, the DeleteNonFolderRetry result, and whether the
    // item stays under either. A read-only tree stays only under DeleteNonFolderRetry.
    const Case cases[] = {
        {"absent", kDeleteFileRetryDone, kDeleteFileRetryDone, false},
        {"ro", kDeleteFileRetryDone, kDeleteFileRetryDone, false},
        {"tree", kDeleteFileRetryDone, kDeleteFileRetryFileFailed, false},
        {"link", kDeleteFileRetryDone, kDeleteFileRetryDone, false},
        {"busy", kDeleteFileRetryFolderFailed, kDeleteFileRetryFileFailed, true},
    };
    // Everything is made anew on each pass, since the first pass deletes most of it.
    for (const bool foldersToo : {true, false}) {
        SCOPED_TRACE(foldersToo ? "DeleteFileRetry" : "DeleteNonFolderRetry");
        WriteText("ro", "x");
        ::chmod(Native("ro").c_str(), 0444);
        MakeReadOnlyTree("tree");
        WriteText("outside", "x");
        // The link is made again on each pass, and its target "outside" must survive both helpers.
        ASSERT_EQ(::symlink(Native("outside").c_str(), Native("link").c_str()), 0);
        fs::create_directories(Native("busy"));
        WriteText("busy/held", "x");
        platform::File holder;
        ASSERT_EQ(holder.Open(Path("busy/held"), "rb"), platform::FileResult::Ok);
        // No case may record a sleep: a missing path, a removable item and a held folder are all
        // answered without a delayed retry.
        platform::ScopedFakeClock clock;
        for (const auto& c : cases) {
            EXPECT_EQ(foldersToo ? DeleteFileRetry(Path(c.name)) : DeleteNonFolderRetry(Path(c.name)),
                      foldersToo ? c.expected : c.nonFolder)
                << c.name;
            // An item remains when the table says so, or when DeleteNonFolderRetry refused it.
            EXPECT_EQ(Exists(c.name), c.remains || (!foldersToo && c.nonFolder != kDeleteFileRetryDone)) << c.name;
        }
        EXPECT_TRUE(Exists("outside"));
        EXPECT_TRUE(clock.Sleeps().empty());
        (void)holder.Close();
        fs::remove_all(Native("busy"));
        if (Exists("tree")) {
            EXPECT_EQ(DeleteFolderTree(Path("tree")), kFolderTreeDeleted);
        }
    }
}

TEST_F(DeleteHelpersTest, TreeOfAnIdentityGoesOnlyWhileItsNameHoldsThatFolder) {
    // What a look at the name found before another user moved a folder of the victim's there.
    const auto identity = [&](const std::string& name) {
        // Device and inode from lstat identify the item itself, not a link's target.
        struct stat st {};
        EXPECT_EQ(::lstat(Native(name).c_str(), &st), 0);
        return platform::ItemIdentity{st.st_dev, st.st_ino};
    };
    MakeReadOnlyTree("tree");
    fs::create_directories(Native("other"));
    const platform::ItemIdentity other = identity("other");
    const platform::ItemIdentity seen = identity("tree");
    // An identity of another folder refuses the delete before anything in the tree goes, the deep
    // file included.
    EXPECT_EQ(DeleteFolderTree(Path("tree"), &other), kFolderTreeNotDeleted);
    EXPECT_TRUE(Exists("tree/a/b/.deep"));
    EXPECT_EQ(DeleteFolderTree(Path("tree"), &seen), kFolderTreeDeleted);
    EXPECT_FALSE(Exists("tree"));
}

// A file that cannot even be looked at is still there: the user is never told it was deleted.
TEST_F(DeleteHelpersTest, FileRetryNeverCallsAFileItCannotLookAtDeleted) {
    fs::create_directories(Native("box"));
    WriteText("box/plain.txt", "x");
    ::chmod(Native("box").c_str(), 0600);
    int result;
    int nonFolder;
    {
        test::WithoutOverrides other;
        result = DeleteFileRetry(Path("box/plain.txt"));
        nonFolder = DeleteNonFolderRetry(Path("box/plain.txt"));
    }
    ::chmod(Native("box").c_str(), 0755);
    EXPECT_EQ(result, kDeleteFileRetryFileFailed);
    EXPECT_EQ(nonFolder, kDeleteFileRetryFileFailed);
    EXPECT_TRUE(Exists("box/plain.txt"));
}

TEST_F(DeleteHelpersTest, FileRetryTriesFiveTimesWhileTheShareLockIsHeld) {
    WriteText("held", "x");
    platform::File holder;
    ASSERT_EQ(holder.Open(Path("held"), "rb"), platform::FileResult::Ok);
    platform::ScopedFakeClock clock;
    EXPECT_EQ(DeleteFileRetry(Path("held")), kDeleteFileRetryFileFailed);
    // Four sleeps of 250 ms fall between five tries, and then the delete fails.
    EXPECT_EQ(clock.Sleeps(), std::vector<milliseconds>(4, milliseconds(250)));
    EXPECT_TRUE(Exists("held"));
    EXPECT_EQ(holder.Close(), platform::FileResult::Ok);
    // Once the holder closes, a single call deletes the file.
    EXPECT_EQ(DeleteFileRetry(Path("held")), kDeleteFileRetryDone);
    EXPECT_FALSE(Exists("held"));
}

// Lets the holder go once the deleter has slept twice.
class ReleasingClock : public platform::ScopedFakeClock {
public:
    // The clock keeps a reference, so the holder must outlive it; both are declared in that order
    // below.
    explicit ReleasingClock(platform::File& holder) : holder_(holder) {}
    void Sleep(milliseconds duration) override {
        ScopedFakeClock::Sleep(duration);
        // After the second sleep the lock is gone, so the third try succeeds and no more sleeps
        // are recorded.
        if (Sleeps().size() == 2) {
            // The delete retried after it is what is checked.
            (void)holder_.Close();
        }
    }

private:
    platform::File& holder_;
};

TEST_F(DeleteHelpersTest, FileRetrySucceedsWhenTheLockGoesAndGivesUpAtOnceOnOtherErrors) {
    WriteText("f", "x");
    {
        platform::File holder;
        ASSERT_EQ(holder.Open(Path("f"), "rb"), platform::FileResult::Ok);
        ReleasingClock clock(holder);
        EXPECT_EQ(DeleteFileRetry(Path("f")), kDeleteFileRetryDone);
        EXPECT_EQ(clock.Sleeps().size(), 2u);
        EXPECT_FALSE(Exists("f"));
    }
    WriteText("f", "x");
    platform::ScopedFakeClock clock;
    // Every delete fails with AccessDenied. That error is not the share lock, so there is no retry
    // and no sleep.
    platform::ScopedFault fault(platform::FaultPoint::Delete, 0, platform::FileResult::AccessDenied);
    EXPECT_EQ(DeleteFileRetry(Path("f")), kDeleteFileRetryFileFailed);
    EXPECT_TRUE(clock.Sleeps().empty());
    EXPECT_TRUE(Exists("f"));
}

TEST_F(DeleteHelpersTest, FileRetryNeverCallsALongPathDeletedWhileItStays) {
    std::string name(200, 'a');
    fs::create_directories(Native(name));
    // Path(name).size() is the full length of the folder path. One unit goes to the separator, so
    // the file name brings the whole path to exactly 260 units.
    name += "/" + std::string(260 - Path(name).size() - 1, 'b');
    WriteText(name, "x");
    ASSERT_EQ(Path(name).size(), 260u);
    // At 260 units the file cannot be deleted, and it is reported as failed rather than deleted.
    EXPECT_EQ(DeleteFileRetry(Path(name)), kDeleteFileRetryFileFailed);
    EXPECT_TRUE(Exists(name));
    EXPECT_EQ(DeleteFileRetry(Path(name + "c")), kDeleteFileRetryDone); // nothing there
}

} // namespace
} // namespace kestrum::core
