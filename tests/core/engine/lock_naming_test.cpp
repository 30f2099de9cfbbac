// Where a lock puts its result, by source kind and mode.
#include "core/engine/lock_target.h"
#include "engine_fixture.h"

namespace kestrum::core::test {
namespace {

enum class Item { File, Folder, Missing };

struct NamingCase {
    const char* source;
    Item item;
    int mode;
    const char* folder; // "docs", "desktop" or "lockPath"
    const char* name;
};

class LockNamingTest : public EngineTest, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(LockNamingTest, NamesTheTarget) {
    const NamingCase& c = GetParam();
    const fs::path lockPath = user.home() / "locked here";
    fs::create_directories(lockPath);
    SetSetting(u"lockPath", lockPath);
    const fs::path source = docs / c.source;
    if (c.item == Item::File) {
        WriteFile(source, "x");
    } else if (c.item == Item::Folder) {
        fs::create_directories(source);
    }
    const std::map<std::string, fs::path> folders{{"docs", docs}, {"desktop", user.desktop()}, {"lockPath", lockPath}};

    std::u16string target;
    ASSERT_EQ(MakeLockTarget(ui, U(source), target, c.mode), kLockTargetNamed);
    EXPECT_EQ(target, U(folders.at(c.folder) / c.name));
    EXPECT_TRUE(ui.calls().empty());

    std::u16string work;
    ASSERT_EQ(MakeWorkLockName(u"/w", U(source), work), kLockTargetNamed);
    if (c.mode != kLockKeyBundle) {
        EXPECT_EQ(work, u"/w/" + platform::FromUtf8(c.name));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, LockNamingTest,
                         ::testing::Values(NamingCase{"report.txt", Item::File, 1, "docs", "report_txt.kvt"},
                                           NamingCase{"README", Item::File, 1, "docs", "README.kvt"},
                                           NamingCase{".profile", Item::File, 1, "docs", ".profile.kvt"},
                                           NamingCase{"a.b.txt", Item::File, 1, "docs", "a.b_txt.kvt"},
                                           NamingCase{"photos", Item::Folder, 1, "docs", "photos.kvc"},
                                           NamingCase{"photos.2024", Item::Folder, 1, "docs", "photos.2024.kvc"},
                                           NamingCase{"gone", Item::Missing, 1, "docs", "gone.kvc"},
                                           NamingCase{"report.txt", Item::File, 0, "desktop", "report_txt.kvt"},
                                           NamingCase{"photos", Item::Folder, 0, "desktop", "photos.kvc"},
                                           NamingCase{"report.txt", Item::File, 2, "lockPath", "report_txt.kvt"},
                                           NamingCase{"photos", Item::Folder, 5, "lockPath", "photos.kvc"},
                                           NamingCase{"keys.kestrumtmp", Item::File, 101, "docs", "keys.kgt"}));

using LockNamingLimitTest = EngineTest;

TEST_F(LockNamingLimitTest, TargetOf260UnitsIsRefused) {
    // <deep>/<base>.txt locks to <deep>/<base>_txt.kvt, four units longer: exactly 260.
    const fs::path deep = docs / std::string(200, 'd');
    const std::size_t base = platform::kMaxPath - U(deep).size() - 1 - std::string("_txt.kvt").size();
    const fs::path source = deep / (std::string(base, 'n') + ".txt");
    WriteFile(source, "x");
    std::u16string target;
    EXPECT_EQ(MakeLockTarget(ui, U(source), target, kLockBesideSource), kLockTargetRefused);
    EXPECT_EQ(TheLockJobState().lockResult, kLockTargetTooLong);
    EXPECT_TRUE(target.empty());
}

} // namespace
} // namespace kestrum::core::test
