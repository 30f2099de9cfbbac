// The backup dialogs: the save list with its check boxes, the visible page that select-all and a double
// click check (after scrolling and sorting too), the sort it opens with, Escape and Enter, making a bundle
// of the checked rows in list order, and the choice dialog's results.
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/backup/backup_pass_dialog.h"
#include "app/backup/gbackup.h"
#include "app/backup/gbackup_alert_dlg.h"
#include "app/backup/gbackup_save_dlg.h"
#include "app/key_list/key_list_ctrl.h"
#include "core/groups/group_table.h"
#include "core/keys/key_bundle.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/app/member_key/key_dialog_fixture.h"
#include "ui/file_dialogs.h"
#include "ui/string_table.h"

namespace kestrum::test {
namespace {

using app::CGbackup;
using app::CGBackupSaveDlg;

class GbackupDialogsTest : public KeyDialogTest {
protected:
    // Zero-padded names (G00 to G09, then G10 on) make name order match slot order.
    void AddGroups(int count) {
        for (int i = 0; i < count; ++i) {
            const std::string name = (i < 10 ? "G0" : "G") + std::to_string(i);
            AddGroup(i, name);
        }
    }
    // The list shows exactly `rows` whole rows.
    static void ShowRows(app::CEditListCtrl& list, int rows) {
        const int rowHeight = list.visualItemRect(list.topLevelItem(0)).height();
        list.setFixedHeight(list.header()->height() + rows * rowHeight + 2 * list.frameWidth());
    }
    // Row indexes in display order whose column 0 is checked.
    static std::vector<int> CheckedRows(const app::CEditListCtrl& list) {
        std::vector<int> rows;
        for (int row = 0; row < list.rowTotal(); ++row) {
            if (list.topLevelItem(row)->checkState(0) == Qt::Checked) {
                rows.push_back(row);
            }
        }
        return rows;
    }
    // Both ends included: Range(0, 9) is ten rows.
    static std::vector<int> Range(int first, int last) {
        std::vector<int> rows;
        for (int row = first; row <= last; ++row) {
            rows.push_back(row);
        }
        return rows;
    }
    // Answers the next modal dialog, the password prompt, with `typed` and OK.
    static void AnswerSetPassword(const QString& typed) {
        OnNextModal([typed](QWidget& dialog) {
            dialog.findChild<QLineEdit*>(QString::number(app::CBackupPassDialog::kPasswordEdit))->setText(typed);
            ClickControl(dialog, core::IDOK);
        });
    }

    ui::ScopedStringLanguage english{1033};
};

TEST_F(GbackupDialogsTest, SelectAllChecksTheVisiblePageAfterScrollingAndSorting) {
    AddGroups(30);
    CGBackupSaveDlg dialog;
    RunWith(dialog, [&](ui::KestrumDialog& d) {
        app::CEditListCtrl& list = dialog.groupList();
        ASSERT_EQ(list.rowTotal(), 30);
        EXPECT_TRUE(CheckedRows(list).empty());
        EXPECT_EQ(list.selectedRow(), -1);
        EXPECT_FALSE(list.accessibleName().isEmpty());
        // Ten rows showing make select-visible check rows 0 to 9 of the 30.
        ShowRows(list, 10);
        ClickControl(d, CGBackupSaveDlg::kSelectVisible);
        EXPECT_EQ(CheckedRows(list), Range(0, 9));

        // At the bottom, rows 20 to 29 show; the marks on 0 to 9 stay.
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        ClickControl(d, CGBackupSaveDlg::kSelectVisible);
        EXPECT_EQ(CheckedRows(list), [&] {
            std::vector<int> rows = Range(0, 9);
            const std::vector<int> last = Range(20, 29);
            rows.insert(rows.end(), last.begin(), last.end());
            return rows;
        }());

        // Descending by name: the marks travel with their groups, and the top page is new.
        emit list.header()->sectionClicked(0);
        // After the second click row 0 holds slot 29 and the 20 marks have moved with their
        // groups; CheckedSlots follows list order, so slot 29 comes first.
        emit list.header()->sectionClicked(0);
        EXPECT_EQ(list.slotOfRow(0), 29u);
        EXPECT_EQ(CheckedRows(list).size(), 20u);
        EXPECT_EQ(dialog.CheckedSlots().front(), 29u);
        // Scrolled so that rows 10 to 19 show: in descending order these are G19 to G10, the only
        // unchecked groups. A double click checks that page, leaving all 30 checked.
        list.verticalScrollBar()->setValue(10);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(CheckedRows(list), Range(0, 29));
        ClickControl(d, core::IDOK);
    });
}

TEST_F(GbackupDialogsTest, TheListOpensSortedAsTheKeyListWasAndKeepsNoSortOfItsOwn) {
    AddGroup(0, "b");
    AddGroup(1, "a");
    AddGroup(2, "c");
    // Remarks 2, 3 and 1 for slots 0, 1 and 2 make an order unlike the name order.
    std::copy_n("2", 1, core::TheGroupTable()[0].remark.begin());
    std::copy_n("3", 1, core::TheGroupTable()[1].remark.begin());
    std::copy_n("1", 1, core::TheGroupTable()[2].remark.begin());
    EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"gidSortMode", 1));
    EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"gidSortItem", 2));
    CGBackupSaveDlg dialog;
    RunWith(dialog, [&](ui::KestrumDialog& d) {
        app::CEditListCtrl& list = dialog.groupList();
        // Sort item 2 in mode 1 from the profile open the list on column 2 descending: remarks 3,
        // 2, 1 give slots 1, 0, 2.
        EXPECT_EQ(list.RowSlots(), (std::vector<std::size_t>{1, 0, 2}));
        EXPECT_EQ(list.header()->sortIndicatorSection(), 2);
        EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);
        // A header click sets the dialog's sort item to 0 but leaves the rows where they were.
        emit list.header()->sectionClicked(0);
        EXPECT_EQ(list.RowSlots(), (std::vector<std::size_t>{1, 0, 2}));
        EXPECT_EQ(dialog.sort().sortItem, 0);
        CloseBox(d);
    });
    // The default -5 shows that the profile still holds both values, which the dialog did not
    // write back.
    EXPECT_EQ(platform::GetProfileInt(u"Settings", u"gidSortMode", -5), 1);
    EXPECT_EQ(platform::GetProfileInt(u"Settings", u"gidSortItem", -5), 2);
}

TEST_F(GbackupDialogsTest, EscapeDoesNothingAndEnterSelectsTheVisiblePage) {
    AddGroups(3);
    CGBackupSaveDlg dialog;
    const int result = RunWith(dialog, [&](ui::KestrumDialog& d) {
        // Escape leaves the dialog open.
        PressKey(d, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        d.control(CGBackupSaveDlg::kSelectVisible)->setFocus();
        // Return with focus on the select-visible button presses it; all three rows are showing,
        // so all are checked.
        PressKey(d, Qt::Key_Return);
        EXPECT_EQ(CheckedRows(dialog.groupList()), Range(0, 2));
        ClickControl(d, core::IDOK);
    });
    EXPECT_EQ(result, core::IDOK);
}

// The warning before a bundle replaces every group goes on only when OK is chosen: Enter and Escape keep
// the groups.
TEST_F(GbackupDialogsTest, TheLoadWarningGoesOnOnlyByOk) {
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        app::CGbackupAlertDlg alert;
        // Return and Escape both end the warning with IDCANCEL.
        EXPECT_EQ(RunWith(alert, [&](ui::KestrumDialog& d) { PressKey(d, key); }), core::IDCANCEL);
    }
    app::CGbackupAlertDlg alert;
    EXPECT_EQ(RunWith(alert, [&](ui::KestrumDialog& d) { ClickControl(d, core::IDOK); }), core::IDOK);
}

TEST_F(GbackupDialogsTest, MakeBundlesTheCheckedRowsInListOrder) {
    AddGroups(4);
    const fs::path bundle = user.home() / "keys.kgt";
    CGBackupSaveDlg dialog;
    RunWith(dialog, [&](ui::KestrumDialog& d) {
        app::CEditListCtrl& list = dialog.groupList();
        // With nothing checked, making a bundle only shows string 164.
        ClickControl(d, CGBackupSaveDlg::kMakeBundle);
        EXPECT_EQ(Shown(), Strings({164}));
        emit list.header()->sectionClicked(0);
        emit list.header()->sectionClicked(0); // G03, G02, G01, G00
        list.topLevelItem(1)->setCheckState(0, Qt::Checked);
        // Rows 1 and 3 in descending order are G02 and G00, that is, slots 2 and 0.
        list.topLevelItem(3)->setCheckState(0, Qt::Checked);
        AnswerSetPassword(QStringLiteral("Backup2030"));
        ui::FileDialogs::SetNextPath(QString::fromStdString(bundle.string()));
        ClickControl(d, CGBackupSaveDlg::kMakeBundle);
        // The dialog stays open after making the bundle, with its marks kept.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(CheckedRows(list), (std::vector<int>{1, 3}));
        ClickControl(d, core::IDOK);
    });
    EXPECT_EQ(Shown(), Strings({164, 309}));
    // Copied before the load, which replaces the whole group table.
    const core::GroupRecord second = core::TheGroupTable()[2];
    const core::GroupRecord first = core::TheGroupTable()[0];
    ASSERT_EQ(core::ReadKeyBundle(U16(bundle), "Backup2030"), core::kKeyBundleLoaded);
    ASSERT_EQ(core::CountUsedSlots(), 2u);
    // Loading fills slots in the bundle's order: former slot 2 comes first, former slot 0 second.
    EXPECT_EQ(core::TheGroupTable()[0], second);
    EXPECT_EQ(core::TheGroupTable()[1], first);
}

TEST_F(GbackupDialogsTest, TheChoiceEndsWithZeroAfterSavingAndOneOnlyAfterALoad) {
    AddGroups(2);
    {
        CGbackup dialog;
        const int result = RunWith(dialog, [](ui::KestrumDialog& d) {
            EXPECT_EQ(d.windowTitle(), ui::LoadString(299));
            // The save dialog closed with OK ends the choice with kSaveDialogClosed.
            OnNextModal([](QWidget& save) { ClickControl(save, core::IDOK); });
            ClickControl(d, CGbackup::kMakeBundle);
        });
        EXPECT_EQ(result, CGbackup::kSaveDialogClosed);
    }
    {
        CGbackup dialog;
        const int result = RunWith(dialog, [](ui::KestrumDialog& d) {
            // A load cancelled at the warning keeps the choice open; closing it then gives
            // IDCANCEL.
            OnNextModal([](QWidget& alert) { ClickControl(alert, core::IDCANCEL); });
            ClickControl(d, CGbackup::kLoadBundle);
            EXPECT_TRUE(d.isVisible());
            CloseBox(d);
        });
        EXPECT_EQ(result, core::IDCANCEL);
    }
    const fs::path bundle = user.home() / "keys.kgt";
    // The bundle holds only the group in slot 1, under the password Right1.
    ASSERT_EQ(core::WriteKeyBundle(keyUi, U16(bundle), "Right1", {&core::TheGroupTable()[1], 1}),
              core::kKeyBundleWritten);
    for (const auto& [typed, loaded] : {std::pair{QStringLiteral("Wrong1"), false}, {QStringLiteral("Right1"), true}}) {
        SCOPED_TRACE(loaded);
        CGbackup dialog;
        const int result = RunWith(dialog, [&, typed = typed](ui::KestrumDialog& d) {
            // The warning's handler queues the password answer before pressing OK, so the password
            // prompt that follows is answered too.
            OnNextModal([typed](QWidget& alert) {
                OnNextModal([typed](QWidget& password) {
                    password.findChild<QLineEdit*>(QString::number(app::CBackupPassDialog::kPasswordEdit))
                        ->setText(typed);
                    ClickControl(password, core::IDOK);
                });
                ClickControl(alert, core::IDOK);
            });
            ui::FileDialogs::SetNextPath(QString::fromStdString(bundle.string()));
            ClickControl(d, CGbackup::kLoadBundle);
            if (d.isVisible()) {
                CloseBox(d);
            }
        });
        // A wrong password loads nothing and keeps both groups; the right one leaves only the
        // bundle's group and answers kBundleLoaded.
        EXPECT_EQ(result, loaded ? CGbackup::kBundleLoaded : core::IDCANCEL);
        EXPECT_EQ(core::CountUsedSlots(), loaded ? 1u : 2u);
    }
}

} // namespace
} // namespace kestrum::test
