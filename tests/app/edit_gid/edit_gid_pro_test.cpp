// The /editpro dialog driven through its controls: the default folder, folder lists with their date flags,
// dragging rows onto folders, new, renamed and deleted folders with the stored tree after each change,
// group deletion renumbering the folders, the sort, editing and the member-key button.
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "app/edit_gid/edit_gid_pro.h"
#include "app/edit_gid/group_tree_info.h"
#include "app/key_list/edit_selected_group.h"
#include "core/groups/group_dates.h"
#include "platform/profile.h"
#include "tests/app/edit_gid/edit_gid_fixture.h"

namespace kestrum::test {
namespace {

using app::CEditGidPro;
using app::GroupTree;

// Runs a fresh dialog with the action; if the action left it open, IDOK closes it so RunWith
// returns, and each test can then read what the closing stored.
int RunPro(const std::function<void(CEditGidPro&)>& action) {
    CEditGidPro dialog;
    return RunWith(dialog, [&action](ui::KestrumDialog& d) {
        // d is the dialog made above, so the cast hands it back as CEditGidPro.
        action(static_cast<CEditGidPro&>(d));
        if (d.isVisible()) {
            ClickControl(d, core::IDOK);
        }
    });
}

// Parses the stored text, so tests compare folders, parents and slots rather than the text format.
GroupTree StoredTree() {
    return app::ParseGroupTree(app::ReadStoredGroupTree());
}

// Searches every level for an exact name and returns the first match, or null when no folder has
// that name; tests use the null to show that a folder is gone.
QTreeWidgetItem* Folder(CEditGidPro& dialog, const QString& name) {
    const auto found = dialog.folderTree().findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// Making the folder current is what refills the group list with that folder's slots in the tests
// below.
void ShowFolder(CEditGidPro& dialog, const QString& name) {
    dialog.folderTree().setCurrentItem(Folder(dialog, name));
}

void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& local, Qt::MouseButtons buttons) {
    // The button that caused the event is always the left one, while buttons gives the buttons
    // still held; the global position is derived from the local one.
    QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), Qt::LeftButton, buttons, {});
    // sendEvent delivers at once, so each step of a drag is handled before the next one is sent.
    QApplication::sendEvent(widget, &event);
}

// Presses on the row, moves past the drag distance and releases at the global point.
void DragRow(CEditGidPro& dialog, int row, const QPoint& globalEnd) {
    QWidget* viewport = dialog.groupList().viewport();
    const QPoint start = dialog.groupList().visualItemRect(dialog.groupList().topLevelItem(row)).center();
    SendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseMove, start + QPoint(0, 30), Qt::LeftButton);
    // All four events go to the list's viewport, with globalEnd mapped into its coordinates, so a
    // release over the folder tree lies outside the viewport's own area.
    SendMouse(viewport, QEvent::MouseMove, viewport->mapFromGlobal(globalEnd), Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseButtonRelease, viewport->mapFromGlobal(globalEnd), Qt::NoButton);
}

QPoint OnFolder(CEditGidPro& dialog, const QString& name) {
    QTreeWidget& tree = dialog.folderTree();
    // The centre of the folder's row in global coordinates, the form DragRow takes.
    return tree.viewport()->mapToGlobal(tree.visualItemRect(Folder(dialog, name)).center());
}

// Pre-order: a folder's first child comes next, else its next sibling, else the next sibling of
// the nearest ancestor that has one; D has neither child nor sibling and C no sibling, so the walk
// climbs two levels to E, and E, the last, gives null.
TEST(NextTreeItem, WalksTheFoldersInPreOrder) {
    QTreeWidget tree;
    // Items built with a parent belong to it, so the tree deletes all of them.
    auto* a = new QTreeWidgetItem(&tree, QStringList{"A"});
    auto* b = new QTreeWidgetItem(&tree, QStringList{"B"});
    auto* c = new QTreeWidgetItem(b, QStringList{"C"});
    auto* d = new QTreeWidgetItem(c, QStringList{"D"});
    auto* e = new QTreeWidgetItem(&tree, QStringList{"E"});
    EXPECT_EQ(app::NextTreeItem(a), b);
    EXPECT_EQ(app::NextTreeItem(b), c);
    EXPECT_EQ(app::NextTreeItem(c), d);
    EXPECT_EQ(app::NextTreeItem(d), e) << "past the end of two levels to the next root";
    EXPECT_EQ(app::NextTreeItem(e), nullptr);
}

// Without a stored tree the dialog shows a single default folder, made current, that lists every
// slot in table order; the second column names the authority, and the row image is 1 for the
// administrator and 0 for the member.
TEST_F(EditGidTest, FirstOpeningShowsOneDefaultFolderWithEveryGroup) {
    PutGroups({{"adm", "r"}, {"mem", "", {}, {}, core::kAuthorityMember}});
    RunPro([](CEditGidPro& dialog) {
        ASSERT_EQ(dialog.folderTree().topLevelItemCount(), 1);
        EXPECT_EQ(dialog.folderTree().topLevelItem(0)->text(0), ui::TemplateText(174, "defaultFolder"));
        EXPECT_EQ(dialog.folderTree().currentItem(), dialog.folderTree().topLevelItem(0));
        EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), QStringList({"adm", "mem"}));
        EXPECT_EQ(ColumnTexts(dialog.groupList(), 1), QStringList({"Administrator", "Member"}));
        EXPECT_EQ(dialog.groupList().imageOfRow(0), 1);
        EXPECT_EQ(dialog.groupList().imageOfRow(1), 0);
        EXPECT_EQ(AccessibleName(&dialog.folderTree()), ui::TemplateText(174, "treeLabel"));
        EXPECT_EQ(AccessibleName(&dialog.groupList()), ui::TemplateText(174, "listGroup"));
        // The box around the list names it; no label says it again.
        int shown = 0;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            shown += label->text() == ui::TemplateText(174, "listGroup") ? 1 : 0;
        }
        for (const QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
            shown += box->title() == ui::TemplateText(174, "listGroup") ? 1 : 0;
        }
        EXPECT_EQ(shown, 1);
    });
    // Opening changes nothing that needs storing.
    EXPECT_EQ(app::ReadStoredGroupTree(), u"");
}

TEST_F(EditGidTest, AFolderListsItsSlotsWithTheirOwnDateFlags) {
    // Two days before today, a date already past.
    const core::GroupDate past = core::LocalDateAfterDays(-2);
    PutGroups({{"s0"}, {"s1", "", past, {}}, {"s2"}, {"s3"}, {"s4", "", past, past}});
    // Each entry is a parent index, a name and its slots; -1 puts the folder at the top level, and
    // B holds slots 1 and 4.
    app::WriteStoredGroupTree(app::FormatGroupTree({{-1, u"A", {0, 2, 3}}, {-1, u"B", {1, 4}}}));
    RunPro([](CEditGidPro& dialog) {
        ShowFolder(dialog, "B");
        EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), QStringList({"s1", "s4"}));
        // Row 0 is s1, whose date A is past and date B default; row 1 is s4 with both dates past,
        // so neither flag holds.
        EXPECT_TRUE(!dialog.groupList().dateAValid(0) && dialog.groupList().dateBValid(0));
        EXPECT_TRUE(!dialog.groupList().dateAValid(1) && !dialog.groupList().dateBValid(1));
        // Showing a folder selects its first row.
        EXPECT_EQ(dialog.groupList().selectedRow(), 0);
    });
}

// A holds no slot and B holds slot 1, so slots 0 and 2, which no folder holds, show up in A, the
// first folder, while B shows only b.
TEST_F(EditGidTest, GroupsThatNoFolderHoldsJoinTheFirstFolder) {
    PutGroups({{"a"}, {"b"}, {"c"}});
    app::WriteStoredGroupTree(app::FormatGroupTree({{-1, u"A", {}}, {-1, u"B", {1}}}));
    RunPro([](CEditGidPro& dialog) {
        EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), QStringList({"a", "c"}));
        ShowFolder(dialog, "B");
        EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), QStringList({"b"}));
    });
}

TEST_F(EditGidTest, DraggingARowOntoAFolderMovesIt) {
    struct Case {
        const char* what;
        const char* target; // folder name, or null: released over the list
        QStringList shownAfter;
        QStringList inB;
    };
    const Case cases[] = {
        {"onto another folder", "B", {"y"}, {"x", "b"}},
        {"onto its own folder", "A", {"x", "y"}, {"b"}},
        {"over the list", nullptr, {"x", "y"}, {"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same three groups and tree, because the previous case's run
        // stored its result.
        PutGroups({{"x"}, {"y"}, {"b"}});
        app::WriteStoredGroupTree(app::FormatGroupTree({{-1, u"A", {0, 1}}, {-1, u"B", {2}}}));
        RunPro([&c](CEditGidPro& dialog) {
            // Without a target the release lands at (5, 5) inside the list itself.
            const QPoint end = c.target != nullptr ? OnFolder(dialog, c.target)
                                                   : dialog.groupList().viewport()->mapToGlobal(QPoint(5, 5));
            // Row 0 is x, slot 0 of folder A.
            DragRow(dialog, 0, end);
            EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), c.shownAfter);
            // Two rows are left only when the row stayed in place, and then the selection must
            // still be on it.
            if (c.shownAfter.size() == 2) {
                EXPECT_EQ(dialog.groupList().selectedRow(), 0) << "the selection stays on the dragged row";
            }
            ShowFolder(dialog, "B");
            EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), c.inB);
        });
        // Only the move to B changes the stored tree: slot 0 leaves A and joins B ahead of slot 2.
        if (c.target != nullptr && std::string_view(c.target) == "B") {
            EXPECT_EQ(StoredTree(), (GroupTree{{-1, u"A", {1}}, {-1, u"B", {0, 2}}}));
        }
    }
}

// The tree is A with child A1, plus a top-level B; B is deleted first, then a folder is made under
// A.
TEST_F(EditGidTest, NewFolderIsStoredAtOnceWithAKeyOfItsOwn) {
    PutGroups({{"a"}});
    app::WriteStoredGroupTree(app::FormatGroupTree({{-1, u"A", {0}}, {0, u"A1", {}}, {-1, u"B", {0}}}));
    RunPro([](CEditGidPro& dialog) {
        // The key of the deleted folder B may come back, but not its groups.
        ShowFolder(dialog, "B");
        ClickControl(dialog, CEditGidPro::kDeleteFolder);
        ShowFolder(dialog, "A");
        ClickControl(dialog, CEditGidPro::kNewFolder);
        QTreeWidgetItem* folder = dialog.folderTree().currentItem();
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->text(0), ui::TemplateText(174, "newFolder"));
        EXPECT_EQ(folder->parent(), Folder(dialog, "A"));
        // The new folder goes after A1, as A's second child.
        EXPECT_EQ(folder->parent()->indexOfChild(folder), 1);
        EXPECT_EQ(dialog.groupList().rowTotal(), 0);
        // The key under Qt::UserRole is 2, the one B had, yet the folder lists no rows although B
        // held slot 0.
        EXPECT_EQ(folder->data(0, Qt::UserRole).toInt(), 2);
        EXPECT_NE(dialog.folderTree().findChild<QLineEdit*>(), nullptr) << "the name is being edited";
        // The tree is written as soon as the folder exists: B is gone, and the new folder's parent
        // index 0 points at A.
        EXPECT_EQ(StoredTree(), (GroupTree{{-1, u"A", {0}}, {0, u"A1", {}}, {0, u"New Folder", {}}}));
    });
}

TEST_F(EditGidTest, RenameIsStoredAndAnEmptyNameRefused) {
    PutGroups({{"a"}});
    app::WriteStoredGroupTree(app::FormatGroupTree({{-1, u"A", {0}}}));
    // Two openings: the first renames A, the second submits an empty name and must leave "Renamed"
    // in place.
    for (const QString& typed : {QStringLiteral("Renamed"), QString()}) {
        RunPro([&typed](CEditGidPro& dialog) {
            QTreeWidgetItem* folder = dialog.folderTree().topLevelItem(0);
            dialog.folderTree().editItem(folder);
            auto* editor = dialog.folderTree().findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            editor->setText(typed);
            QTest::keyClick(editor, Qt::Key_Return);
            // Lets the editor commit its text before the checks.
            QCoreApplication::processEvents();
            // Return reaches only the editor; the dialog's default button must not close the
            // dialog.
            EXPECT_TRUE(dialog.isVisible()) << "Enter ends the editing, not the dialog";
            EXPECT_EQ(folder->text(0), QStringLiteral("Renamed"));
        });
    }
    EXPECT_EQ(StoredTree(), (GroupTree{{-1, u"Renamed", {0}}}));
}

TEST_F(EditGidTest, DeletingAFolderTakesItsBranchWithoutAQuestion) {
    PutGroups({{"a"}, {"b"}});
    // A2's parent index 1 points at A1, so A, A1 and A2 form one branch.
    app::WriteStoredGroupTree(
        app::FormatGroupTree({{-1, u"A", {0}}, {0, u"A1", {1}}, {1, u"A2", {}}, {-1, u"B", {1}}}));
    RunPro([](CEditGidPro& dialog) {
        ShowFolder(dialog, "A");
        ClickControl(dialog, CEditGidPro::kDeleteFolder);
        EXPECT_EQ(dialog.folderTree().topLevelItemCount(), 1);
        EXPECT_EQ(Folder(dialog, "A2"), nullptr);
        // With A's branch gone, B becomes current and shows slot 1.
        EXPECT_EQ(dialog.folderTree().currentItem(), Folder(dialog, "B"));
        EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), QStringList({"b"}));
        // Deleting B leaves no folder, so the list is empty; the third click finds no folder and
        // changes nothing.
        ClickControl(dialog, CEditGidPro::kDeleteFolder);
        EXPECT_EQ(dialog.groupList().rowTotal(), 0);
        ClickControl(dialog, CEditGidPro::kDeleteFolder);
    });
    // No message box at all: deleting a folder asks nothing.
    EXPECT_TRUE(ui::MessageBoxes::Records().empty());
    // Once no folder is left, the stored tree is the empty text, as before any folder was stored.
    EXPECT_EQ(app::ReadStoredGroupTree(), u"");
}

TEST_F(EditGidTest, DeletingAGroupMovesLaterSlotsDownInEveryFolder) {
    PutGroups({{"a"}, {"b"}, {"c"}, {"d"}});
    app::WriteStoredGroupTree(app::FormatGroupTree({{-1, u"A", {0, 1}}, {-1, u"B", {2, 3}}}));
    RunPro([](CEditGidPro& dialog) {
        // Row 1 of folder A is b, slot 1.
        dialog.groupList().SelectRow(1);
        // The question is a dialog answered here, so the only recorded box is the report.
        AnswerNextDialog(core::IDOK);
        ClickControl(dialog, CEditGidPro::kDelete);
        EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), QStringList({"a"}));
        ShowFolder(dialog, "B");
        EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), QStringList({"c", "d"}));
    });
    // Slot 1 leaves A, and B's slots 2 and 3 move down to 1 and 2.
    EXPECT_EQ(StoredTree(), (GroupTree{{-1, u"A", {0}}, {-1, u"B", {1, 2}}}));
    ASSERT_EQ(ui::MessageBoxes::Records().size(), 1u);
    EXPECT_EQ(ui::MessageBoxes::Records()[0].text, QStringLiteral("Group 'b' has been removed."));
}

TEST_F(EditGidTest, FirstHeaderClickSortsAscendingWhateverTheListStored) {
    // A sort mode and column are stored before opening, yet the list opens in table order.
    EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"gidSortMode", 1));
    EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"gidSortItem", 0));
    PutGroups({{"b"}, {"c"}, {"a"}});
    RunPro([](CEditGidPro& dialog) {
        EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), QStringList({"b", "c", "a"}));
        // The first click sorts ascending and the second descending; closing then stores mode 1
        // for the descending order.
        ClickHeader(dialog.groupList(), 0);
        EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), QStringList({"a", "b", "c"}));
        ClickHeader(dialog.groupList(), 0);
        EXPECT_EQ(ColumnTexts(dialog.groupList(), 0), QStringList({"c", "b", "a"}));
    });
    EXPECT_EQ(platform::GetProfileInt(u"Settings", u"gidSortMode", -7), 1);
}

TEST_F(EditGidTest, EditChangesNameAndNotesUnlessFreeZiz) {
    PutGroups({{"adm", "old"}, {"fz", "", {}, {}, 0x60}});
    RunPro([](CEditGidPro& dialog) {
        // The argument is the edit dialog that opens for the selected row.
        AnswerNextDialog(core::IDOK, [](QWidget& label) {
            TypeInto(label, 1002, QStringLiteral("new"));
            TypeInto(label, 1014, QStringLiteral("notes"));
        });
        // Row 0 is selected on opening, so this edit applies to adm.
        ClickControl(dialog, CEditGidPro::kEdit);
        EXPECT_EQ(dialog.groupList().cellText(0, 0), QStringLiteral("new"));
        // In this dialog the notes are in column 4.
        EXPECT_EQ(dialog.groupList().cellText(0, 4), QStringLiteral("notes"));
        dialog.groupList().SelectRow(1);
        // For fz the edit is refused: one warning box, and the table keeps "fz".
        ClickControl(dialog, CEditGidPro::kEdit);
    });
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"new", "fz"}));
    ASSERT_EQ(ui::MessageBoxes::Records().size(), 1u);
    EXPECT_EQ(ui::MessageBoxes::Records()[0].text, QString::fromUtf16(app::kFreeZizEditWarning));
}

TEST_F(EditGidTest, MemberKeyButtonOpensTheDialogForTheSelectedGroup) {
    PutGroups({{"a"}, {"b"}});
    std::vector<std::size_t> opened;
    RunPro([&opened](CEditGidPro& dialog) {
        // The runner stands in for the member-key dialog and records the slot it is given.
        dialog.setMemberKeyRunner([&opened](std::size_t slot) { opened.push_back(slot); });
        dialog.groupList().SelectRow(1);
        ClickControl(dialog, CEditGidPro::kMemberKey);
        dialog.groupList().clearSelection();
        // With no row selected the button opens nothing, so only slot 1 is recorded.
        ClickControl(dialog, CEditGidPro::kMemberKey);
    });
    EXPECT_EQ(opened, (std::vector<std::size_t>{1}));
}

} // namespace
} // namespace kestrum::test
