// What a lock refuses before anything is written, and the one message each refusal shows.
#include <functional>

#include "core/engine/lock_target.h"
#include "engine_fixture.h"

namespace kestrum::core::test {
namespace {

struct RefusalCase {
    const char* name;
    // Prepares the user and gives the source and the mode.
    std::function<std::pair<fs::path, int>(EngineTest&, kestrum::test::FreshUser&, const fs::path& docs)> setUp;
    int result;
    std::vector<int> messages; // LockItem's, then ShowLockResult's
    bool jobRuns = false;
};

class LockRefusalTest : public EngineTest, public ::testing::WithParamInterface<RefusalCase> {
public:
    static void SetLockPath(const fs::path& path) {
        ASSERT_TRUE(platform::WriteProfileString(u"Settings", u"lockPath", U(path)));
    }
};

TEST_P(LockRefusalTest, RefusesWithItsMessage) {
    const RefusalCase& c = GetParam();
    const auto [source, mode] = c.setUp(*this, user, docs);
    const auto docsBefore = Tree(docs);
    const auto desktopBefore = Tree(user.desktop());
    const bool sourceThere = fs::exists(source);

    EXPECT_EQ(Lock(source, mode), c.result);
    EXPECT_EQ(TheLockJobState().lockResult, c.result);
    ShowLockResult(ui);

    EXPECT_EQ(ui.MessageIds(), c.messages);
    EXPECT_EQ(host.runs().size(), c.jobRuns ? 1u : 0u);
    EXPECT_EQ(Tree(docs), docsBefore);
    EXPECT_EQ(Tree(user.desktop()), desktopBefore);
    EXPECT_EQ(fs::exists(source), sourceThere);
    EXPECT_TRUE(WorkFoldersEmpty());
}

fs::path Photos(const fs::path& docs) {
    fs::create_directories(docs / "photos" / "sub");
    WriteFile(docs / "photos" / "a.jpg", "jpeg");
    return docs / "photos";
}

INSTANTIATE_TEST_SUITE_P(Refusals, LockRefusalTest,
                         ::testing::Values(RefusalCase{"Root",
                                                       [](auto&, auto&, auto&) {
                                                           return std::pair{fs::path("/"), 1};
                                                       },
                                                       -90,
                                                       {298}},
                                           RefusalCase{"LockedFileName",
                                                       [](auto&, auto&, const fs::path& docs) {
                                                           WriteFile(docs / "x.kvt", "locked already");
                                                           return std::pair{docs / "x.kvt", 1};
                                                       },
                                                       -14,
                                                       {166}},
                                           RefusalCase{"LockedFolderNameAnyCase",
                                                       [](auto&, auto&, const fs::path& docs) {
                                                           fs::create_directories(docs / "X.KVC");
                                                           return std::pair{docs / "X.KVC", 1};
                                                       },
                                                       -14,
                                                       {166}},
                                           RefusalCase{"DateAPassed",
                                                       [](auto&, auto&, const fs::path& docs) {
                                                           TheGroupTable()[0].dateA = GroupDate{2000, 1, 1};
                                                           WriteFile(docs / "a.txt", "plain");
                                                           return std::pair{docs / "a.txt", 1};
                                                       },
                                                       -10,
                                                       {162}},
                                           RefusalCase{"DateAPassedBeforeTheOverwriteQuestion",
                                                       [](auto&, auto&, const fs::path& docs) {
                                                           TheGroupTable()[0].dateA = GroupDate{2000, 1, 1};
                                                           WriteFile(docs / "a.txt", "plain");
                                                           WriteFile(docs / "a_txt.kvt", "old");
                                                           return std::pair{docs / "a.txt", 1};
                                                       },
                                                       -10,
                                                       {162}},
                                           RefusalCase{"DesktopInsideSource",
                                                       [](auto&, kestrum::test::FreshUser& user, const fs::path& docs) {
                                                           fs::create_directories(docs / "inner" / "Desktop");
                                                           user.setEnv("XDG_DESKTOP_DIR",
                                                                       (docs / "inner" / "Desktop").string());
                                                           return std::pair{docs / "inner", 0};
                                                       },
                                                       -16,
                                                       {285}},
                                           RefusalCase{"LockPathIsSource",
                                                       [](auto&, auto&, const fs::path& docs) {
                                                           LockRefusalTest::SetLockPath(Photos(docs));
                                                           return std::pair{docs / "photos", 2};
                                                       },
                                                       -16,
                                                       {284}},
                                           RefusalCase{"LockPathLinkedIntoSource",
                                                       [](auto&, kestrum::test::FreshUser& user, const fs::path& docs) {
                                                           fs::create_directory_symlink(Photos(docs) / "sub",
                                                                                        user.home() / "out");
                                                           LockRefusalTest::SetLockPath(user.home() / "out");
                                                           return std::pair{docs / "photos", 2};
                                                       },
                                                       -16,
                                                       {285}},
                                           RefusalCase{"LockPathSpelledWithDotDot",
                                                       [](auto&, auto&, const fs::path& docs) {
                                                           LockRefusalTest::SetLockPath(Photos(docs) / "sub" / ".." /
                                                                                        "sub");
                                                           return std::pair{docs / "photos", 2};
                                                       },
                                                       -16,
                                                       {285}},
                                           RefusalCase{"LockPathMissing",
                                                       [](auto&, kestrum::test::FreshUser& user, const fs::path& docs) {
                                                           LockRefusalTest::SetLockPath(user.home() / "nowhere");
                                                           WriteFile(docs / "a.txt", "plain");
                                                           return std::pair{docs / "a.txt", 2};
                                                       },
                                                       -16,
                                                       {248}},
                                           RefusalCase{
                                               "SourceInDataFolder",
                                               [](EngineTest&, kestrum::test::FreshUser& user, auto&) {
                                                   WriteFile(user.dataHome() / "Kestrum" / "kestrum.gid", "store");
                                                   return std::pair{user.dataHome() / "Kestrum" / "kestrum.gid", 1};
                                               },
                                               -94,
                                               {405}},
                                           RefusalCase{"SourceHoldingDataFolder",
                                                       [](EngineTest&, kestrum::test::FreshUser& user, auto&) {
                                                           fs::create_directories(user.dataHome() / "Kestrum");
                                                           return std::pair{user.dataHome(), 1};
                                                       },
                                                       -94,
                                                       {405}},
                                           RefusalCase{"MissingSourceFailsInPacking",
                                                       [](auto&, auto&, const fs::path& docs) {
                                                           return std::pair{docs / "gone", 1};
                                                       },
                                                       -66,
                                                       {169},
                                                       true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, MissingLockPathIsToldAsInformation) {
    SetSetting(u"lockPath", user.home() / "nowhere");
    WriteFile(docs / "a.txt", "plain");
    ASSERT_EQ(Lock(docs / "a.txt", kLockToLockPath), -16);
    ASSERT_EQ(ui.MessageIds(), std::vector<int>{248});
    EXPECT_EQ(ui.calls()[0].flags & kMbIconMask, MB_ICONINFORMATION);
    EXPECT_EQ(ui.calls()[0].captionId, kCaptionString);
}

} // namespace
} // namespace kestrum::core::test
