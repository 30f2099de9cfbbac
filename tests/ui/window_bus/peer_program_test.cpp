// Which programs the window bus takes for ours: a file in our folder or under a private build tree, or an
// undumpable process by one of our names; and a build tree that someone else could change is not trusted.
#include "ui/window_bus/peer_program.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/fresh_user.h"

namespace kestrum::ui {
namespace {

TEST(PeerProgramTest, OursByFolderOrByTheNameOfAHiddenProgram) {
    // The first place is the install folder and the second the build tree. The cases show that
    // only files directly in the install folder count, that files at any depth under the build
    // tree count, and that matching is by whole path components, so /opt/kestrumx does not match
    // /opt/kestrum.
    const OwnPlaces own{"/opt/kestrum", "/home/u/src/build"};
    // Cases with an empty exe are judged by hiddenName alone. The accepted short names, such as
    // KestrumUpdateTo, are 15 characters long, the length a Linux process name is cut to; the full
    // 17-character KestrumUpdateTool is rejected.
    struct Case {
        const char* exe;
        const char* hiddenName;
        bool ours;
    } const cases[] = {
        {"/opt/kestrum/kestrum_target", "", true},
        {"/opt/kestrum/anything", "", true},
        {"/home/u/src/build/tests/ui/window_bus/window_bus_peer", "", true},
        {"/usr/bin/dbus-send", "", false},
        {"/opt/kestrum/sub/kestrum", "", false},
        {"/opt/kestrumx/kestrum", "", false},
        {"/home/u/src/buildx/kestrum", "", false},
        {"/home/u/src", "", false},
        {"/opt/kestrum/kestrum (deleted)", "", false},
        {"kestrum", "", false},
        {"", "kestrum", true},
        {"", "kestrum_target", true},
        {"", "KestrumUpdateTo", true},
        {"", "kestrum-shellho", true},
        {"", "KestrumUpdateTool", false},
        {"", "python3", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        // On failure, both inputs are printed to name the case.
        EXPECT_EQ(IsOurProgram({c.exe, c.hiddenName}, own), c.ours) << c.exe << " " << c.hiddenName;
    }
    // With both places empty, a path under the former build tree is no longer ours.
    EXPECT_FALSE(IsOurProgram({"/home/u/src/build/kestrum", ""}, {"", ""}));
}

TEST(PeerProgramTest, ReadsTheFileAProcessRuns) {
    // For the test's own pid, the exe read must equal the target of /proc/self/exe.
    EXPECT_EQ(ReadPeerProgram(getpid()).exe, std::filesystem::read_symlink("/proc/self/exe"));
    // A build tree that does not exist gives an empty buildTree rather than an error.
    EXPECT_TRUE(ReadOwnPlaces("/nonexistent/build").buildTree.empty());
}

class BuildTreeTrustTest : public test::FreshUserTest {};

TEST_F(BuildTreeTrustTest, OnlyABuildTreeNoOtherUserCanChange) {
    namespace fs = std::filesystem;
    const fs::path tree = user.root() / "shared" / "build";
    fs::create_directories(tree);
    // With 0755 on the parent, only the owner may write, so the tree is accepted at first, in its
    // canonical form.
    fs::permissions(user.root() / "shared", fs::perms(0755));
    const fs::path canonicalTree = fs::canonical(tree);
    EXPECT_EQ(ReadOwnPlaces(tree).buildTree, canonicalTree);

    struct Case {
        const char* what;
        fs::perms mode;
        bool foreignOwner;
    } const cases[] = {
        {"others may write", fs::perms(0777), false},
        {"the group may write", fs::perms(0775), false},
        {"another user's", fs::perms(0755), true},
    };
    for (const Case& c : cases) {
        // The mode is set again on each pass, so one case's mode does not carry into the next.
        fs::permissions(user.root() / "shared", c.mode);
        // Giving the folder to another uid needs privilege; without it chown fails and only that
        // case is skipped, while the mode-only cases always run.
        const bool owned = !c.foreignOwner || chown((user.root() / "shared").c_str(), geteuid() + 4242, -1) == 0;
        if (!owned) {
            continue;
        }
        EXPECT_TRUE(ReadOwnPlaces(tree).buildTree.empty()) << c.what;
        // Ownership is handed back after each case; the ASSERT stops the test if that fails, so
        // the later cases never run against a foreign owner.
        ASSERT_EQ(chown((user.root() / "shared").c_str(), geteuid(), -1), 0);
    }
}

} // namespace
} // namespace kestrum::ui
