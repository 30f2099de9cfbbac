// Single items that another user can plant or hand over: a link at an item's own name is refused by
// the lock and the unlock with its message, and nothing lands beside it; an unlock never merges into
// a folder another user owns.
#include <sys/stat.h>
#include <unistd.h>

#include "core/engine/folder_merge.h"
#include "engine_fixture.h"
#include "platform/tree_walker.h"
#include "tests/support/other_user.h"

namespace kestrum::core::test {
namespace {

constexpr int kStringItemIsLinkMessage = 468;
constexpr int kStringFolderOfAnotherUserMessage = 469;

class LinkAndOwnerTest : public EngineTest {
protected:
    // The user's own private folder, whose items a link elsewhere may lead to.
    fs::path Private() {
        const fs::path folder = user.home() / "private";
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        return folder;
    }
};

TEST_F(LinkAndOwnerTest, ALinkAtAnItemsNameIsRefusedAndNothingLandsBesideIt) {
    // Locked items and plain items of the private folder, made once.
    WriteFile(Private() / "secret.txt", "secret words");
    WriteFile(Private() / "album" / "a.txt", "album words");
    WriteFile(docs / "secret.txt", "secret words");
    ASSERT_EQ(Lock(docs / "secret.txt"), 0);
    fs::rename(docs / "secret_txt.kvt", Private() / "secret_txt.kvt");
    WriteFile(docs / "album" / "a.txt", "album words");
    ASSERT_EQ(Lock(docs / "album"), 0);
    fs::rename(docs / "album.kvc", Private() / "album.kvc");
    const auto privateBefore = Tree(Private());

    struct Case {
        const char* name;
        const char* link;
        fs::path leadsTo;
        bool unlock;
    };
    const Case cases[] = {
        {"a locked file handed over", "hand.kvt", Private() / "secret_txt.kvt", true},
        {"a locked folder handed over", "hand.kvc", Private() / "album.kvc", true},
        {"a link at a file's name", "notes.txt", Private() / "secret.txt", false},
        {"a link at a folder's name", "photos", Private() / "album", false},
        {"a dangling link", "gone.txt", Private() / "none.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(docs);
        fs::create_directories(docs);
        fs::create_symlink(c.leadsTo, docs / c.link);
        const std::size_t messages = ui.MessageIds().size();
        EXPECT_EQ(c.unlock ? Unlock(docs / c.link) : Lock(docs / c.link), kItemIsLink);
        c.unlock ? ShowUnlockResult(ui) : ShowLockResult(ui);
        ASSERT_EQ(ui.MessageIds().size(), messages + 1);
        EXPECT_EQ(ui.MessageIds().back(), kStringItemIsLinkMessage);
        EXPECT_EQ(Names(docs), std::vector<std::string>{c.link});
        EXPECT_TRUE(fs::is_symlink(docs / c.link));
        EXPECT_EQ(Tree(Private()), privateBefore);
        EXPECT_TRUE(host.runs().empty() || WorkFoldersEmpty());
    }
}

// A folder that another user owns at `path`: given away when the tests run as root, else made by the
// other user in a team folder. Empty reason when it was made.
std::string MakeFolderOfAnotherUser(const fs::path& path) {
    if (::geteuid() == 0) {
        fs::create_directories(path);
        return ::chown(path.c_str(), 65534, 65534) == 0 ? "" : "chown failed";
    }
    if (std::string reason = kestrum::test::OtherUserUnavailable(); !reason.empty()) {
        return reason;
    }
    return kestrum::test::RunAsOtherUser({"mkdir", "-m", "0777", "--", path.string()}) ? "" : "mkdir failed";
}

TEST_F(LinkAndOwnerTest, NoUnlockMergesIntoAFolderAnotherUserOwns) {
    const kestrum::test::TeamFolder team;
    const fs::path share = ::geteuid() == 0 ? docs / "share" : team.path();
    ASSERT_FALSE(share.empty());
    fs::create_directories(share);
    WriteFile(docs / "Photos" / "p.txt", "plain photo");
    ASSERT_EQ(Lock(docs / "Photos"), 0);
    fs::copy_file(docs / "Photos.kvc", share / "Photos.kvc");
    if (const std::string reason = MakeFolderOfAnotherUser(share / "Photos"); !reason.empty()) {
        GTEST_SKIP() << reason;
    }

    ui.AnswerOverwrite(IDOK);
    EXPECT_EQ(Unlock(share / "Photos.kvc"), kUnlockItemFolderNotOurs);
    ShowUnlockResult(ui);
    ASSERT_FALSE(ui.MessageIds().empty());
    EXPECT_EQ(ui.MessageIds().back(), kStringFolderOfAnotherUserMessage);
    EXPECT_TRUE(fs::is_regular_file(share / "Photos.kvc"));
    EXPECT_TRUE(fs::is_empty(share / "Photos"));

    // Another user's folder that appears only once the unpacking has begun is not merged into either,
    // at the top or below: what was unpacked stays in the job's folder.
    platform::Folder staging;
    WriteFile(docs / "staging" / "top.txt", "top");
    WriteFile(docs / "staging" / "Photos" / "below.txt", "below");
    ASSERT_EQ(staging.Open(U(docs / "staging")), platform::FileResult::Ok);
    EXPECT_FALSE(MergeFolderInto(staging, U(share / "Photos")));
    EXPECT_FALSE(MergeFolderInto(staging, U(share)));
    EXPECT_TRUE(fs::is_empty(share / "Photos"));
    EXPECT_TRUE(fs::exists(docs / "staging" / "Photos" / "below.txt"));
}

} // namespace
} // namespace kestrum::core::test
