// The group choice: which groups it lists and in what order, the preselected row from selGrp, what OK
// and Cancel leave in selGrp, and the stored choice itself.
#include <QComboBox>
#include <QLabel>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/select_gid/select_gid.h"
#include "app/select_gid/selected_group.h"
#include "core/groups/group_table.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/core/groups/test_records.h"
#include "tests/ui/ui_test_support.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

using app::CSelectGid;
using core::test::IdFor;
using core::test::MakeRecord;

// The group table is cleared before and after each test, so groups from one test never show in
// another.
class SelectGidTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        core::ClearGroupTable();
    }
    void TearDown() override {
        core::ClearGroupTable();
        UiTest::TearDown();
    }

    // Slots 0 to count-1 get the id IdFor(i) and the name G<i>. The other slots stay empty.
    static void FillTable(int count) {
        core::ClearGroupTable();
        for (int i = 0; i < count; ++i) {
            core::TheGroupTable()[static_cast<std::size_t>(i)] = MakeRecord(IdFor(i), "G" + std::to_string(i));
        }
    }
    // An absent value is deleted rather than written as empty, so the Absent and Empty cases
    // really differ.
    static void SetOrder(std::optional<std::u16string> order) {
        if (order) {
            EXPECT_TRUE(platform::WriteProfileString(u"Settings", u"gidIndexes", *order));
        } else {
            // There may be no value to delete.
            (void)platform::DeleteValue(platform::ProfileSectionKey(u"Settings"), u"gidIndexes");
        }
    }
    // The list is filled without showing the dialog. rowTable gives the table slot of each row, in
    // row order.
    static std::vector<std::size_t> Rows() {
        CSelectGid dialog;
        dialog.FillSelectionList();
        return dialog.rowTable();
    }
    // A failed read gives "-", which no written id in these tests equals.
    static std::string StoredId() {
        app::GroupIdBuffer id{};
        return app::ReadSelectedGroup(id) == app::kSelectedGroupRead ? std::string(id.data()) : std::string("-");
    }
    static QComboBox* List(QWidget& dialog) { return dialog.findChild<QComboBox*>(QStringLiteral("1020")); }
};

struct OrderCase {
    const char* name;
    std::optional<std::u16string> order;
    std::vector<std::size_t> rows;
};

// Listed slots come first, each only once, and the remaining shown slots follow in table order.
// "5,2" keeps only 5, because an item with no final comma is dropped. An empty item ends the list,
// so ",5,2," prefers nothing. "x" reads as slot 0. " 4" reads as 4, while -1, 1000 and 99999999999
// are skipped. Slot 7 is skipped because the table has only six groups.
const OrderCase kOrders[] = {
    {"ListedFirst", u"5,2,", {5, 2, 0, 1, 3, 4}},
    {"NoFinalComma", u"5,2", {5, 0, 1, 2, 3, 4}},
    {"Absent", std::nullopt, {0, 1, 2, 3, 4, 5}},
    {"Empty", u"", {0, 1, 2, 3, 4, 5}},
    {"DuplicatesOnce", u"5,5,2,5,", {5, 2, 0, 1, 3, 4}},
    {"LeadingCommaEndsTheList", u",5,2,", {0, 1, 2, 3, 4, 5}},
    {"EmptyItemEndsTheList", u"5,,2,", {5, 0, 1, 2, 3, 4}},
    {"NotANumberIsSlotZero", u"x,3,", {0, 3, 1, 2, 4, 5}},
    {"OutOfRangeSkipped", u" 4,-1,1000,99999999999,3,", {4, 3, 0, 1, 2, 5}},
    {"UnusedSlotSkipped", u"7,1,", {1, 0, 2, 3, 4, 5}},
};

TEST_F(SelectGidTest, TheListFollowsGidIndexesAndThenTheTable) {
    FillTable(6);
    for (const OrderCase& c : kOrders) {
        SCOPED_TRACE(c.name);
        SetOrder(c.order);
        EXPECT_EQ(Rows(), c.rows);
    }
}

// Slot 1's dateA has passed, so it is hidden even though its dateB lies ahead. Slot 2's dateB has
// passed, and slot 3 has no name. Of the order 3,2,1,4 only slot 4 is left, followed by slot 0
// from the table.
TEST_F(SelectGidTest, GroupsWithAPassedDateOrNoNameAreNotListed) {
    FillTable(5);
    core::GroupTable& table = core::TheGroupTable();
    table[1].dateA = {2001, 1, 1};
    table[1].dateB = {2999, 1, 1};
    table[2].dateB = {2001, 1, 1};
    table[3].name.fill(0);
    SetOrder(u"3,2,1,4,");
    EXPECT_EQ(Rows(), (std::vector<std::size_t>{4, 0}));
}

// The order lists 7 before each of 999 down to 0. Slot 7 is kept only once, so rows run 7, 999,
// 998 and on to 0. The list ends at exactly 1000 rows.
TEST_F(SelectGidTest, TheListStopsAtAThousandRows) {
    FillTable(1000);
    std::u16string order;
    for (int i = 999; i >= 0; --i) {
        // The QString digits are copied as UTF-16 code units into a u16string.
        order += std::u16string(u"7,") + std::u16string(reinterpret_cast<const char16_t*>(QString::number(i).utf16())) +
                 u",";
    }
    SetOrder(order);
    const std::vector<std::size_t> rows = Rows();
    ASSERT_EQ(rows.size(), 1000u);
    EXPECT_EQ(rows[0], 7u);
    EXPECT_EQ(rows[1], 999u);
    EXPECT_EQ(rows.back(), 0u);
}

TEST_F(SelectGidTest, ASelectedGroupComesBackAsItWasWritten) {
    // The ids cover a real one, a 42-character one and a short one. Each stored blob is 512 bytes,
    // and the id reads back unchanged.
    const std::string ids[] = {IdFor(3), std::string(42, 'z'), "short"};
    for (const std::string& id : ids) {
        ASSERT_EQ(app::WriteSelectedGroup(id), app::kSelectedGroupWritten);
        std::vector<std::uint8_t> blob;
        ASSERT_TRUE(platform::GetProfileBinary(u"Default", u"selGrp", blob));
        EXPECT_EQ(blob.size(), 512u);
        EXPECT_EQ(StoredId(), id);
    }
}

TEST_F(SelectGidTest, NoSelectedGroupReadsAsNone) {
    app::GroupIdBuffer id{};
    // The buffer is filled with 'x' first, so the check shows that reading with nothing stored
    // clears it.
    id.fill('x');
    EXPECT_EQ(app::ReadSelectedGroup(id), app::kNoSelectedGroup);
    EXPECT_EQ(id, app::GroupIdBuffer{});
}

// The first run has no order, so row 0 is preselected. Row 3 is slot 3, and OK stores its id. In
// the second run the order 5,3 puts slot 3 at row 1, and it is still preselected because the match
// goes by stored id. Cancel leaves chosenSlot empty and keeps the stored id.
TEST_F(SelectGidTest, OkStoresTheChosenGroupAndTheNextRunPreselectsItWhereverItMoved) {
    FillTable(6);
    SetOrder(std::nullopt);
    CSelectGid first;
    EXPECT_EQ(RunWith(first,
                      [](ui::KestrumDialog& d) {
                          EXPECT_EQ(List(d)->currentIndex(), 0);
                          List(d)->setCurrentIndex(3);
                          ClickControl(d, 1);
                      }),
              1);
    EXPECT_EQ(first.chosenSlot(), std::optional<std::size_t>(3));
    EXPECT_EQ(StoredId(), IdFor(3));

    SetOrder(u"5,3,");
    CSelectGid second;
    RunWith(second, [](ui::KestrumDialog& d) {
        EXPECT_EQ(List(d)->currentIndex(), 1);
        EXPECT_EQ(List(d)->currentText(), QStringLiteral("G3"));
        ClickControl(d, 2);
    });
    EXPECT_EQ(second.chosenSlot(), std::nullopt);
    EXPECT_EQ(StoredId(), IdFor(3));
}

// A stored group that was removed, or whose dateB has passed and is therefore not listed, matches
// no row, so row 0 is preselected.
TEST_F(SelectGidTest, ASelectedGroupThatIsGoneOrHiddenPreselectsTheFirstRow) {
    FillTable(4);
    const std::string gone = IdFor(2);
    ASSERT_EQ(app::WriteSelectedGroup(gone), app::kSelectedGroupWritten);
    core::RemoveGroup(gone);
    CSelectGid removed;
    removed.FillSelectionList();
    EXPECT_EQ(removed.FindSelectedRow(), 0);

    ASSERT_EQ(app::WriteSelectedGroup(IdFor(1)), app::kSelectedGroupWritten);
    core::TheGroupTable()[1].dateB = {2001, 1, 1};
    CSelectGid hidden;
    hidden.FillSelectionList();
    EXPECT_EQ(hidden.FindSelectedRow(), 0);
}

// With no groups the list is empty and OK stays disabled. Cancel stores nothing, so StoredId gives
// "-".
TEST_F(SelectGidTest, WithoutAnyGroupOkCannotBePressed) {
    CSelectGid dialog;
    RunWith(dialog, [](ui::KestrumDialog& d) {
        EXPECT_FALSE(d.control(1)->isEnabled());
        EXPECT_EQ(List(d)->count(), 0);
        ClickControl(d, 2);
    });
    EXPECT_EQ(StoredId(), "-");
}

TEST_F(SelectGidTest, TheCaptionAndPromptSayWhatTheGroupIsFor) {
    ui::ScopedStringLanguage english(1033);
    FillTable(2);
    for (const bool change : {false, true}) {
        CSelectGid dialog;
        dialog.setGroupChange(change);
        RunWith(dialog, [&](ui::KestrumDialog& d) {
            // Without change, the title is 265 and the prompt comes from template 138. With
            // change, the title is 266 and the prompt is string 267.
            EXPECT_EQ(d.windowTitle(), ui::LoadString(change ? 266 : 265));
            const QString prompt = static_cast<QLabel*>(d.control(CSelectGid::kLockPrompt))->text();
            EXPECT_EQ(prompt, change ? ui::LoadString(267) : ui::TemplateText(138, CSelectGid::kLockPrompt));
            ClickControl(d, 2);
        });
    }
}

TEST_F(SelectGidTest, TheChoiceReachesTheCommandEvenWhenSelGrpCannotBeWritten) {
    FillTable(3);
    const std::filesystem::path blocked = user.root() / "not-a-folder";
    std::ofstream(blocked) << "x";
    // XDG_CONFIG_HOME now names a regular file, so the profile cannot be written and
    // WriteSelectedGroup reports kSelectedGroupNotWritten.
    user.setEnv("XDG_CONFIG_HOME", blocked.string());
    ASSERT_EQ(app::WriteSelectedGroup(IdFor(0)), app::kSelectedGroupNotWritten);

    OnNextModal([](QWidget& d) {
        List(d)->setCurrentIndex(2);
        ClickControl(d, 1);
    });
    app::GroupIdBuffer id{};
    // Even though the choice cannot be stored, RunSelectGid still reports kGroupChosen and hands
    // back the id of the group in row 2.
    EXPECT_EQ(app::RunSelectGid(false, core::DialogRole::Plain, id), app::kGroupChosen);
    EXPECT_EQ(std::string(id.data()), IdFor(2));
}

} // namespace
} // namespace kestrum::test
