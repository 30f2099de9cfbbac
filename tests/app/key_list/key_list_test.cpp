// The shared key list: the colour rule, the ordinal comparison, sorting by header clicks with the date
// flags and the header arrow following, the rows and date texts, and the editing of a group's label.
#include <QAccessible>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "app/key_list/cell_colours.h"
#include "app/key_list/edit_gid_label.h"
#include "app/key_list/edit_selected_group.h"
#include "app/key_list/key_list_ctrl.h"
#include "app/key_list/key_list_rows.h"
#include "app/key_list/key_list_sort.h"
#include "app/key_list/label_text.h"
#include "core/groups/group_dates.h"
#include "core/groups/group_table.h"
#include "core/groups/work_folders.h"
#include "core/login/login_password.h"
#include "platform/code_page.h"
#include "tests/app/key_list/key_list_groups.h"
#include "tests/ui/ui_test_support.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

using app::CEditListCtrl;
using app::CEditListCtrlPro;

// A made-up system pair kept apart from the list's own colour constants, so each case shows
// whether the rule took the system colours or a fixed colour.
constexpr QRgb kWindow = qRgb(250, 250, 240);
constexpr QRgb kWindowText = qRgb(10, 10, 20);

// Reads the name that assistive tools are given for a widget; the dialog test uses it to check
// that each edit carries its label's text.
QString AccessibleName(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// Collects one column's texts from top to bottom in displayed row order, so a sort shows up as an
// ordered list such as {"a", "b", "c"}.
QStringList Column(const CEditListCtrl& list, int column) {
    QStringList texts;
    for (int row = 0; row < list.rowTotal(); ++row) {
        texts << list.cellText(row, column);
    }
    return texts;
}

// Traced examples: with both dates passed and nothing selected, column 0 keeps the window fill but
// takes the expired text colour. Selected, column 1 gets the selected fill while still keeping the
// expired text. Columns 2 and 3 take the passed-date tone instead.
TEST(KeyListColours, ChoiceFollowsSelectionDatesAndColumn) {
    const app::SystemColours system{kWindow, kWindowText};
    struct Case {
        bool selected, dateA, dateB;
        int column;
        app::CellColours expected;
    };
    const Case cases[] = {
        {false, true, true, 0, {kWindow, kWindowText}},
        {true, true, true, 0, {app::kSelectedCellFill, app::kSelectedCellText}},
        {true, true, true, 3, {app::kSelectedCellFill, app::kSelectedCellText}},
        // Both dates passed: pale everywhere, also selected, but the date cells keep their own tone.
        {false, false, false, 0, {kWindow, app::kExpiredRowText}},
        {true, false, false, 1, {app::kSelectedCellFill, app::kExpiredRowText}},
        {false, false, false, 2, {kWindow, app::kPassedDateText}},
        {false, false, false, 3, {kWindow, app::kPassedDateText}},
        // Date A alone: only column 2 (the notes of the plain list, date A of the five-column one).
        {false, false, true, 2, {kWindow, app::kPassedDateText}},
        {false, false, true, 3, {kWindow, kWindowText}},
        {false, false, true, 0, {kWindow, kWindowText}},
        {true, false, true, 2, {app::kSelectedCellFill, app::kPassedDateText}},
        // Date B alone: only column 3.
        {false, true, false, 3, {kWindow, app::kPassedDateText}},
        {false, true, false, 2, {kWindow, kWindowText}},
    };
    // The failure message prints the three flags and the column, so a failing row of the table can
    // be found.
    for (const Case& c : cases) {
        EXPECT_EQ(app::ChooseCellColours(system, c.selected, c.dateA, c.dateB, c.column), c.expected)
            << c.selected << c.dateA << c.dateB << " column " << c.column;
    }
}

// Texts are compared by UTF-16 code unit, not by locale. 'B' (0x42) is below 'a' (0x61), which
// gives -1. Full-width 'A' (U+FF21) is above 'z' (0x7A), which gives 1. A digit such as '2' (0x32)
// is below 'N' and below any CJK character, so dated texts come before the undated text in both
// languages.
TEST(KeyListCompare, OrdinalByCodeUnit) {
    struct Case {
        const char16_t* first;
        const char16_t* second;
        int ascending;
    };
    const Case cases[] = {
        {u"Banana", u"apple", -1}, // capitals before small letters
        {u"a", u"a", 0},
        {u"ab", u"a", 1},
        {u"", u"a", -1},
        {u"2026/01/01", u"No time-limit", -1},
        {u"2026年01月01日", u"期限なし", -1},
        {u"\uFF21", u"z", 1}, // full-width letters after ASCII
    };
    // Each pair is checked in both directions: the descending result must be the exact negation of
    // the ascending one, and an equal pair stays 0.
    for (const Case& c : cases) {
        const QString first = QString::fromUtf16(c.first);
        const QString second = QString::fromUtf16(c.second);
        EXPECT_EQ(app::CompareRowTexts(first, second, app::kSortAscending), c.ascending) << first.toStdString();
        EXPECT_EQ(app::CompareRowTexts(first, second, app::kSortDescending), -c.ascending) << first.toStdString();
    }
}

// Each scoped language switches the string table only for its own block. An empty date gives the
// undated text. The picture case shows that "yy" takes the last two digits of year 987 ("87") and
// "yyyy" pads it to "0987".
TEST(KeyListDates, TextsInBothLanguages) {
    const core::GroupDate date{2026, 3, 5};
    {
        ui::ScopedStringLanguage english(1033);
        EXPECT_EQ(app::GroupDateText(date), QStringLiteral("2026/03/05"));
        EXPECT_EQ(app::GroupDateText({}), QStringLiteral("No time-limit"));
    }
    {
        ui::ScopedStringLanguage japanese(1041);
        EXPECT_EQ(app::GroupDateText(date), QStringLiteral("2026年03月05日"));
    }
    EXPECT_EQ(app::FormatDatePicture({987, 12, 31}, QStringLiteral("d.M.yy/yyyy")), QStringLiteral("31.12.87/0987"));
}

// Message boxes are scripted, so they are recorded rather than shown. The columns, the work
// folders and the password are set up before any test edits a group. TearDown empties the group
// table so the next test starts with no groups.
class KeyListTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ui::MessageBoxes::SetScripted(true);
        list.SetColumns(app::PlainKeyListColumns());
        // Each change is saved as it is made, into the data folder, under a key from the stored password.
        core::MakeWorkFolders();
        ASSERT_EQ(core::WriteLoginPassword(u"password"), core::kPasswordWritten);
    }
    void TearDown() override {
        core::ClearGroupTable();
        UiTest::TearDown();
    }

    // Goes through the sort state kept in `sort`, so two clicks on the same column in a row see
    // the first click's mode.
    void Click(int column) { app::SortByClickedColumn(list, sort, column); }

    // Members are built in declaration order, so the English strings are in force before the list
    // is built and are still in force when it is destroyed.
    ui::ScopedStringLanguage english{1033};
    CEditListCtrl list;
    app::KeyListSort sort;
};

// Table order is b, c, a. "c" has only date A passed, so row 1 has dateAValid false and dateBValid
// true. "a" has both dates passed, so both of its flags are false. The row-to-slot map starts as
// the identity {0, 1, 2}, and the first row is both selected and current.
TEST_F(KeyListTest, FillListsTableOrderWithFlagsAndFirstRowSelected) {
    const core::GroupDate past = core::LocalDateAfterDays(-3);
    PutGroups({{"b", "one"}, {"c", "two", past, {}}, {"a", "three", past, past}});
    app::FillGroupList(list);
    EXPECT_EQ(Column(list, 0), QStringList({"b", "c", "a"}));
    EXPECT_EQ(list.RowSlots(), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(list.cellText(0, 1), QStringLiteral("No time-limit"));
    EXPECT_EQ(list.cellText(2, 1), app::GroupDateText(past));
    EXPECT_EQ(list.selectedRow(), 0);
    EXPECT_EQ(list.currentItem(), list.topLevelItem(0));
    EXPECT_TRUE(list.dateAValid(0) && list.dateBValid(0));
    EXPECT_TRUE(!list.dateAValid(1) && list.dateBValid(1));
    EXPECT_TRUE(!list.dateAValid(2) && !list.dateBValid(2));

    // Filling again from an empty table leaves no rows and no selection (-1), which shows that a
    // fill replaces the rows rather than adding to them.
    core::ClearGroupTable();
    app::FillGroupList(list);
    EXPECT_EQ(list.rowTotal(), 0);
    EXPECT_EQ(list.selectedRow(), -1);
}

// Slots 0, 1, 2 hold b, c, a. An ascending click on column 0 shows a, b, c, so RowSlots becomes
// {2, 0, 1}. The expired "c" moves to row 2 with its flags, and the selection follows slot 0 ("b")
// to row 1.
TEST_F(KeyListTest, HeaderClicksSortAndTurnRoundWithFlagsAndArrowFollowing) {
    const core::GroupDate past = core::LocalDateAfterDays(-3);
    PutGroups({{"b", "2"}, {"c", "1", past, past}, {"a", "3"}});
    app::FillGroupList(list);
    EXPECT_FALSE(list.header()->isSortIndicatorShown());

    Click(0);
    EXPECT_EQ(Column(list, 0), QStringList({"a", "b", "c"}));
    EXPECT_EQ(list.RowSlots(), (std::vector<std::size_t>{2, 0, 1}));
    EXPECT_EQ(sort.sortItem, 0);
    EXPECT_EQ(sort.sortMode, app::kSortAscending);
    EXPECT_TRUE(list.header()->isSortIndicatorShown());
    EXPECT_EQ(list.header()->sortIndicatorSection(), 0);
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // The expired group's flags went with it to the last row; the selection stayed on slot 0.
    EXPECT_TRUE(!list.dateAValid(2) && !list.dateBValid(2));
    EXPECT_TRUE(list.dateAValid(0) && list.dateAValid(1));
    EXPECT_EQ(list.slotOfRow(list.selectedRow()), 0u);

    // A second click on the same column turns the order round to c, b, a, so the expired "c" and
    // its false flag are now on row 0.
    Click(0);
    EXPECT_EQ(Column(list, 0), QStringList({"c", "b", "a"}));
    EXPECT_EQ(sort.sortMode, app::kSortDescending);
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_FALSE(list.dateAValid(0));

    // Clicking a different column starts ascending again, whatever the mode was before.
    Click(2);
    EXPECT_EQ(Column(list, 2), QStringList({"1", "2", "3"}));
    EXPECT_EQ(sort.sortMode, app::kSortAscending);
    EXPECT_EQ(list.header()->sortIndicatorSection(), 2);
}

// Which way the sort arrow drawn in the section points: the widest row of its dark pixels lies at the
// bottom of an arrow pointing up. Only the right end of the section is looked at; the text is at its left.
enum class Arrow { None, Up, Down };
// Grabs the painted header and counts the dark pixels (gray below 128) on each pixel row of a
// strip at the section's right end. Rows with no dark pixels are dropped, so only the arrow's rows
// are compared.
Arrow DrawnArrow(QHeaderView& header, int section) {
    const QImage image = header.grab().toImage();
    const int right = header.sectionViewportPosition(section) + header.sectionSize(section);
    std::vector<int> widths;
    for (int y = 0; y < image.height(); ++y) {
        int width = 0;
        // The strip runs from right-20 up to right-2, which is 19 pixel columns.
        for (int x = right - 20; x < right - 1; ++x) {
            width += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
        if (width > 0) {
            widths.push_back(width);
        }
    }
    // Fewer than two dark rows, or equal widths at the top and the bottom, mean no triangle is
    // drawn.
    if (widths.size() < 2 || widths.front() == widths.back()) {
        return Arrow::None;
    }
    return widths.back() > widths.front() ? Arrow::Up : Arrow::Down;
}

// The list must be sized and shown so that the header is actually painted. Before any click, no
// arrow is drawn.
TEST_F(KeyListTest, TheArrowPointsUpForAnAscendingSortAndDownForADescendingOne) {
    PutGroups({{"b"}, {"a"}});
    app::FillGroupList(list);
    list.resize(600, 200);
    list.show();
    EXPECT_EQ(DrawnArrow(*list.header(), 0), Arrow::None);
    Click(0);
    EXPECT_EQ(sort.sortMode, app::kSortAscending);
    EXPECT_EQ(DrawnArrow(*list.header(), 0), Arrow::Up);
    Click(0);
    EXPECT_EQ(sort.sortMode, app::kSortDescending);
    EXPECT_EQ(DrawnArrow(*list.header(), 0), Arrow::Down);
}

// The column 1 texts are "No time-limit" in English and the Japanese undated text otherwise. Dated
// texts start with the digit '2', which sorts below both, so the undated "x" comes last. "z"
// (2030/12/31) comes before "y" (2031/01/02). `sort` is reset on each pass so the click sorts
// ascending instead of turning the previous order round.
TEST_F(KeyListTest, UndatedGroupsSortAfterDatedOnesInBothLanguages) {
    PutGroups({{"x"}, {"y", "", {}, {2031, 1, 2}}, {"z", "", {}, {2030, 12, 31}}});
    for (const int language : {1033, 1041}) {
        ui::ScopedStringLanguage shown(language);
        app::FillGroupList(list);
        sort = {};
        Click(1);
        EXPECT_EQ(Column(list, 0), QStringList({"z", "y", "x"})) << language;
    }
}

// Column 7 lies past the last column, so the sort leaves table order b, c, a, no arrow is shown,
// and the comparison gives 0. With column 0 ascending, row 0 "b" against row 2 "a" gives 1.
TEST_F(KeyListTest, SortColumnBeyondTheLastSortsNothing) {
    PutGroups({{"b"}, {"c"}, {"a"}});
    app::FillGroupList(list);
    sort = {7, app::kSortAscending};
    app::SortGroupRows(list, sort);
    app::ShowSortArrow(list, sort);
    EXPECT_EQ(Column(list, 0), QStringList({"b", "c", "a"}));
    EXPECT_FALSE(list.header()->isSortIndicatorShown());
    EXPECT_EQ(app::CompareGroupRows(0, 2, list, sort), 0);
    EXPECT_EQ(app::CompareGroupRows(0, 2, list, {0, app::kSortAscending}), 1);
}

// The five-column list shows authority in column 1, date A in column 2, date B in column 3 and the
// remark in column 4. Authority 0x20 reads "Free Ziz", and only the administrator row gets image
// 1.
TEST_F(KeyListTest, ProListShowsAuthorityBothDatesAndTheAdministratorImage) {
    CEditListCtrlPro pro;
    pro.SetColumns(app::ProKeyListColumns());
    PutGroups({{"adm", "r", {2030, 1, 2}, {}}, {"mem", "", {}, {}, core::kAuthorityMember}, {"fz", "", {}, {}, 0x20}});
    app::FillGroupList(pro);
    EXPECT_EQ(Column(pro, 1), QStringList({"Administrator", "Member", "Free Ziz"}));
    EXPECT_EQ(pro.cellText(0, 2), QStringLiteral("2030/01/02"));
    EXPECT_EQ(pro.cellText(0, 3), QStringLiteral("No time-limit"));
    EXPECT_EQ(pro.cellText(0, 4), QStringLiteral("r"));
    EXPECT_EQ(pro.imageOfRow(0), 1);
    EXPECT_EQ(pro.imageOfRow(1), 0);
    EXPECT_EQ(pro.imageOfRow(2), 0);
}

// Events are processed before the viewport is grabbed, so the pixels come from a finished paint.
// The sampled point lies inside the name cell but right of its short text, so it shows only the
// fill.
TEST_F(KeyListTest, RowsAreDrawnInTheColoursTheRuleChooses) {
    PutGroups({{"plain"}, {"chosen"}});
    app::FillGroupList(list);
    list.resize(600, 200);
    list.SelectRow(1);
    list.show();
    QCoreApplication::processEvents();
    const QImage image = list.viewport()->grab().toImage();
    const auto fillOf = [&](int row) {
        // Inside the name cell, right of its text.
        const QRect cell = list.visualRect(list.model()->index(row, 0));
        return image.pixel(cell.right() - 6, cell.center().y());
    };
    EXPECT_EQ(fillOf(1), app::kSelectedCellFill);
    EXPECT_EQ(fillOf(0), list.palette().color(QPalette::Base).rgb());
}

// Fills the label dialog once it opens and presses `button`.
void AnswerLabelDialog(const QString& name, const QString& remark, int button, QString* shownName = nullptr,
                       QString* shownRemark = nullptr) {
    // Queued before the modal opens and run once it does. The edits are found by the object names
    // "1002" and "1014". The values the dialog opened with are captured before they are
    // overwritten. The pointers are copied into the callback, so their targets must outlive the
    // dialog.
    OnNextModal([=](QWidget& dialog) {
        auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("1002"));
        auto* remarkEdit = dialog.findChild<QLineEdit*>(QStringLiteral("1014"));
        if (shownName != nullptr) {
            *shownName = nameEdit->text();
            *shownRemark = remarkEdit->text();
        }
        nameEdit->setText(name);
        remarkEdit->setText(remark);
        ClickControl(dialog, button);
    });
}

// Each case resets the message records and refills a fresh two-group table with the edited group
// in slot 1. The refill callback is never called in these cases, and slot 0 stays "first".
TEST_F(KeyListTest, EditSelectedGroupRelabelsOrRefusesAsTheCaseAsks) {
    struct Case {
        const char* what;
        std::uint32_t authority;
        QString name;
        int button;
        int result;
        std::string storedName;
        int warning; // string shown, 0 none, -1 the fixed Free Ziz text
    };
    const Case cases[] = {
        {"rename", core::kAuthorityAdministrator, "new", core::IDOK, app::kGroupRelabelled, "new", 0},
        {"member", core::kAuthorityMember, "new", core::IDOK, app::kGroupRelabelled, "new", 0},
        {"cancel", core::kAuthorityAdministrator, "new", core::IDCANCEL, app::kNothingEdited, "old", 0},
        {"empty name", core::kAuthorityAdministrator, "", core::IDOK, app::kNothingEdited, "old", 253},
        {"free ziz", 0x20, "new", core::IDOK, app::kNothingEdited, "old", -1},
    };
    for (const Case& c : cases) {
        ui::MessageBoxes::Reset();
        ui::MessageBoxes::SetScripted(true);
        PutGroups({{"first", "keep"}, {"old", "remark", {}, {}, c.authority}});
        app::FillGroupList(list);
        list.SelectRow(1);
        QString shownName, shownRemark;
        // No answer is queued for the Free Ziz case: that edit is refused before any dialog opens.
        if (c.warning != -1) {
            AnswerLabelDialog(c.name, "changed", c.button, &shownName, &shownRemark);
        }
        int refills = 0;
        QWidget owner;
        EXPECT_EQ(app::EditSelectedGroup(owner, list, [&refills] { ++refills; }), c.result) << c.what;
        // The stored name and the list cell must agree, so a successful edit updates the row in
        // place without a refill.
        EXPECT_EQ(std::string(core::GroupNameText(core::TheGroupTable()[1])), c.storedName) << c.what;
        EXPECT_EQ(list.cellText(1, 0), QString::fromStdString(c.storedName)) << c.what;
        EXPECT_EQ(refills, 0) << c.what;
        EXPECT_EQ(std::string(core::GroupNameText(core::TheGroupTable()[0])), "first") << c.what;
        if (c.warning != -1) {
            EXPECT_EQ(shownName, QStringLiteral("old")) << c.what;
            EXPECT_EQ(shownRemark, QStringLiteral("remark")) << c.what;
        }
        // Cases with warning 0 must leave no box. Every other case must show exactly one warning
        // box with the shared caption and the chosen text.
        const auto& boxes = ui::MessageBoxes::Records();
        if (c.warning == 0) {
            EXPECT_TRUE(boxes.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].icon, core::MB_ICONWARNING);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Kestrum 730"));
        EXPECT_EQ(boxes[0].text,
                  c.warning == -1 ? QString::fromUtf16(app::kFreeZizEditWarning) : ui::LoadString(c.warning));
    }
}

// The row points at slot 4 while the table holds only slot 0. Relabelling therefore fails: string
// 254 is shown, the refill callback runs once, and the real group keeps its name.
TEST_F(KeyListTest, EditOfARowWhoseSlotIsGoneWarnsAndRefills) {
    PutGroups({{"only"}});
    list.AppendRow(4, {"ghost", "", "n"});
    list.SelectRow(0);
    AnswerLabelDialog("renamed", "", core::IDOK);
    int refills = 0;
    QWidget owner;
    EXPECT_EQ(app::EditSelectedGroup(owner, list, [&refills] { ++refills; }), app::kRelabelFailed);
    EXPECT_EQ(refills, 1);
    ASSERT_EQ(ui::MessageBoxes::Records().size(), 1u);
    EXPECT_EQ(ui::MessageBoxes::Records()[0].text, ui::LoadString(254));
    EXPECT_EQ(std::string(core::GroupNameText(core::TheGroupTable()[0])), "only");
}

// No answer is queued: without a selected row no dialog opens and no box is shown.
TEST_F(KeyListTest, EditWithoutASelectedRowDoesNothing) {
    PutGroups({{"a"}});
    app::FillGroupList(list);
    list.clearSelection();
    QWidget owner;
    EXPECT_EQ(app::EditSelectedGroup(owner, list, [] {}), app::kNothingEdited);
    EXPECT_TRUE(ui::MessageBoxes::Records().empty());
}

// The stored name is 30 bytes under code page 1252, longer than the 23 characters the edit
// accepts. It is shown in full, but typing adds nothing more. Accepting with only the remark
// changed keeps the original bytes, "\x81" included, rather than writing the name back from the
// edit.
TEST_F(KeyListTest, EditingOnlyTheRemarkKeepsTheStoredNameWhole) {
    const platform::ScopedCodePages english(1252, 850);
    // 30 characters, longer than one can type, the last byte one that reads back as no character.
    const std::string stored = std::string(29, 'n') + "\x81";
    PutGroups({{stored, "old remark"}});
    app::FillGroupList(list);
    QString shown;
    OnNextModal([&shown](QWidget& dialog) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("1002"));
        shown = name->text();
        name->setFocus();
        name->end(false);
        QTest::keyClick(name, Qt::Key_X);
        EXPECT_EQ(name->text(), shown) << "typing stops at the limit";
        dialog.findChild<QLineEdit*>(QStringLiteral("1014"))->setText(QStringLiteral("new remark"));
        ClickControl(dialog, core::IDOK);
    });
    QWidget owner;
    EXPECT_EQ(app::EditSelectedGroup(owner, list, [] {}), app::kGroupRelabelled);
    EXPECT_EQ(shown.size(), 30);
    EXPECT_EQ(std::string(core::GroupNameText(core::TheGroupTable()[0])), stored);
    EXPECT_EQ(std::string(core::GroupRemarkText(core::TheGroupTable()[0])), "new remark");
    EXPECT_TRUE(ui::MessageBoxes::Records().empty());
}

// A name that code page 1252 cannot encode brings the warning up while the dialog stays open.
// After Cancel the result is "nothing edited" and the name is unchanged.
TEST_F(KeyListTest, ARenameTheCodePageCannotHoldIsRefusedAndTheDialogStays) {
    const platform::ScopedCodePages english(1252, 850);
    PutGroups({{"team", "remark"}});
    app::FillGroupList(list);
    OnNextModal([](QWidget& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("1002"))->setText(QStringLiteral("営業部"));
        ClickControl(dialog, core::IDOK);
        EXPECT_TRUE(dialog.isVisible());
        ClickControl(dialog, core::IDCANCEL);
    });
    QWidget owner;
    EXPECT_EQ(app::EditSelectedGroup(owner, list, [] {}), app::kNothingEdited);
    EXPECT_EQ(std::string(core::GroupNameText(core::TheGroupTable()[0])), "team");
    ASSERT_EQ(ui::MessageBoxes::Records().size(), 1u);
    EXPECT_EQ(ui::MessageBoxes::Records()[0].text, ui::LoadString(app::kStringUnstorableLabel));
    EXPECT_EQ(ui::MessageBoxes::Records()[0].caption, QStringLiteral("Kestrum 730"));
}

// Typing 30 characters into the name keeps 23, and 140 into the remark keeps 128. A double-click
// selects the whole remark, and Escape leaves the dialog open. Return from the name accepts with
// IDOK and copies the cut-down texts into `name` and `remark`.
TEST_F(KeyListTest, LabelDialogLimitsKeysAndNames) {
    app::CEditGidLabel dialog;
    dialog.name = QStringLiteral("name");
    dialog.remark = QStringLiteral("remark");
    const int result = RunWith(dialog, [](ui::KestrumDialog& d) {
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("1002"));
        auto* remark = d.findChild<QLineEdit*>(QStringLiteral("1014"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Group"));
        EXPECT_EQ(AccessibleName(name), ui::TemplateText(134, "nameLabel"));
        EXPECT_EQ(AccessibleName(remark), ui::TemplateText(134, "remarkLabel"));
        name->clear();
        remark->clear();
        QTest::keyClicks(name, QString(30, u'n'));
        QTest::keyClicks(remark, QString(140, u'r'));
        EXPECT_EQ(name->text().size(), 23);
        EXPECT_EQ(remark->text().size(), 128);
        remark->setFocus();
        remark->setCursorPosition(3);
        QTest::mouseDClick(remark, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(remark->selectedText().size(), 128);
        PressKey(d, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible()) << "Escape does not close the dialog";
        name->setFocus();
        PressKey(d, Qt::Key_Return);
    });
    EXPECT_EQ(result, core::IDOK);
    EXPECT_EQ(dialog.name, QString(23, u'n'));
    EXPECT_EQ(dialog.remark, QString(128, u'r'));
}

} // namespace
} // namespace kestrum::test
