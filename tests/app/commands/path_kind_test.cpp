// What a path names and how dropped paths divide, and which groups count as usable.
#include "app/commands/path_kind.h"

#include <gtest/gtest.h>

#include "app/commands/usable_groups.h"
#include "core/groups/group_dates.h"
#include "core/groups/group_table.h"
#include "tests/app/commands/item_command_fixture.h"

namespace kestrum::test {
namespace {

using app::ClassifyItems;
using app::PathKind;

// One expectation for PathKind: the name is created under docs as nothing, a one-byte file or a
// folder, and kind is the int PathKind must return for it.
struct KindCase {
    const char* name;
    enum class Make { Nothing, File, Folder } make;
    int kind;
};

class PathKindTest : public ItemCommandTest {};

// The cases show the extension compared without regard to case ("REPORT.KVT", "photos.Kvc"), only
// the last extension counting ("report.kvt.bak" is another file), and the folder test overriding
// any extension.
TEST_F(PathKindTest, ByAttributesThenExtension) {
    const KindCase cases[] = {
        {"report.kvt", KindCase::Make::File, app::kPathLockedFile},
        {"REPORT.KVT", KindCase::Make::File, app::kPathLockedFile},
        {"photos.Kvc", KindCase::Make::File, app::kPathLockedFolder},
        {"member.TAM", KindCase::Make::File, app::kPathMemberKey},
        {"notes.txt", KindCase::Make::File, app::kPathOtherFile},
        {"README", KindCase::Make::File, app::kPathOtherFile},
        {"report.kvt.bak", KindCase::Make::File, app::kPathOtherFile},
        // The folder test comes first.
        {"x.kvt", KindCase::Make::Folder, app::kPathFolder},
        {"plain folder", KindCase::Make::Folder, app::kPathFolder},
        // Attributes that cannot be read count as a folder.
        {"gone.kvt", KindCase::Make::Nothing, app::kPathFolder},
    };
    // All cases share the docs folder and each name is distinct, so files made by earlier cases do
    // not alter later ones.
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = docs / c.name;
        if (c.make == KindCase::Make::File) {
            WriteFile(path, "x");
        } else if (c.make == KindCase::Make::Folder) {
            fs::create_directories(path);
        }
        EXPECT_EQ(PathKind(U(path)), c.kind);
    }
    // A name of 256 units cannot be split.
    EXPECT_EQ(PathKind(U(docs / std::string(256, 'n'))), app::kPathUnsplittable);
}

// Apart from folder.kvt none of these paths exists, so the result rests on the names; one path
// gives kOneItem whatever its kind, and two plain names give kAllPlain.
TEST_F(PathKindTest, ClassifyItemsByNameAlone) {
    struct Case {
        std::vector<fs::path> paths;
        int result;
    };
    // The only path created here; among several paths it still counts as locked, whereas PathKind
    // would call it a folder.
    fs::create_directories(docs / "folder.kvt");
    const Case cases[] = {
        {{}, app::kNoItems},
        {{docs / "a.kvt"}, app::kOneItem},
        {{docs / "a.txt", docs / "b"}, app::kAllPlain},
        {{docs / "a.kvt", docs / "B.KVC"}, app::kAllLocked},
        // A folder named like a locked file counts as locked among several.
        {{docs / "folder.kvt", docs / "c.kvc"}, app::kAllLocked},
        {{docs / "a.kvt", docs / "b.txt"}, app::kMixedItems},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paths.size());
        EXPECT_EQ(ClassifyItems(Paths(c.paths)), c.result);
    }
}

class UsableGroupsTest : public ItemCommandTest {};

// Only two date values are used, the default GroupDate and a past one; a past value in either date
// A or date B makes the slot unusable, while two default dates leave it usable.
TEST_F(UsableGroupsTest, NameAndBothDatesDecide) {
    const core::GroupDate past{2001, 2, 3};
    struct Case {
        const char* name;
        std::vector<std::pair<core::GroupDate, core::GroupDate>> dates; // dates A and B per slot
        int count;
        std::size_t last;
    };
    // In "one usable after two expired", slots 0 and 1 each carry one past date, so only slot 2
    // counts: count 1, last 2. An empty table and a table with nothing usable both give last 0.
    const Case cases[] = {
        {"empty table", {}, 0, 0},
        {"one usable after two expired", {{past, {}}, {{}, past}, {{}, {}}}, 1, 2},
        {"both usable", {{{}, {}}, {{}, {}}}, 2, 1},
        {"none usable", {{past, past}, {past, {}}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // AddGroup fills the shared table, so it is emptied for each case; otherwise the slots of
        // earlier cases would be counted too.
        core::ClearGroupTable();
        for (std::size_t i = 0; i < c.dates.size(); ++i) {
            AddGroup(static_cast<int>(i), c.dates[i].first, c.dates[i].second);
        }
        EXPECT_EQ(app::CountUsableGroups(), c.count);
        EXPECT_EQ(app::LastUsableGroupSlot(), c.last);
    }
}

TEST_F(UsableGroupsTest, TwentyUsableBehindAHundredExpired) {
    const core::GroupDate past{2001, 2, 3};
    // Slots 0 to 99 get the past date as their first date and slots 100 to 119 the default, so the
    // count must look past 100 expired slots: 20 usable, the last at 119.
    for (int i = 0; i < 120; ++i) {
        AddGroup(i, i < 100 ? past : core::GroupDate{});
    }
    EXPECT_EQ(app::CountUsableGroups(), 20);
    EXPECT_EQ(app::LastUsableGroupSlot(), 119u);
}

TEST_F(UsableGroupsTest, AGroupWithoutNameIsNotUsable) {
    AddGroup(1);
    // Every byte of the name of slot 0, the group just added, is zeroed before counting.
    core::TheGroupTable()[0].name.fill(0);
    EXPECT_EQ(app::CountUsableGroups(), 0);
}

} // namespace
} // namespace kestrum::test
