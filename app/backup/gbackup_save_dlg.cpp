/*
 * Lists every group with a check box so the user can pick groups for a new key bundle. InitDialog
 * fills the list, clears every mark and the selection, then sorts by the mode and column kept in
 * the profile; header clicks are tied to the same sort_ through SortOnHeaderClicks. Make-bundle
 * passes the slots of the checked rows to MakeKeyBundle and leaves the dialog open for another
 * bundle. An application-wide event filter, set in the constructor and removed in the destructor,
 * turns left double clicks into select-visible and drops Escape.
 */
#include "app/backup/gbackup_save_dlg.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>

#include "app/backup/key_bundle_flows.h"
#include "app/key_list/key_list_ctrl.h"
#include "app/key_list/key_list_rows.h"
#include "core/engine/engine_ui.h"
#include "core/groups/group_table.h"
#include "platform/profile.h"
#include "ui/string_table.h"
#include "ui/window_rect.h"

namespace kestrum::app {

namespace {

constexpr int kPrompt = 1053;

} // namespace

CGBackupSaveDlg::CGBackupSaveDlg(QWidget* parent) : KestrumDialog(kTemplate, 400, 220, Keys::Standard, parent) {
    SetCaptionText(ui::TemplateText(kTemplate, "caption"));
    AddStatic(kPrompt, ui::TemplateText(kTemplate, kPrompt), QRect(7, 7, 386, 10));
    auto* listBox = new QGroupBox(ui::TemplateText(kTemplate, "listGroup"), this);
    listBox->setGeometry(DluToPixels(QRect(7, 20, 386, 172)));
    list_ = new CEditListCtrl(this);
    list_->setObjectName(QString::number(kGroupList));
    list_->setGeometry(DluToPixels(QRect(14, 32, 372, 153)));
    list_->SetColumns(PlainKeyListColumns());
    list_->SetOwnerDrawn(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setAccessibleName(listBox->title());
    AddButton(kSelectVisible, ui::TemplateText(kTemplate, kSelectVisible), QRect(7, 199, 70, 14), true);
    AddButton(kMakeBundle, ui::TemplateText(kTemplate, kMakeBundle), QRect(83, 199, 90, 14), false);
    AddButton(core::IDOK, ui::TemplateText(kTemplate, core::IDOK), QRect(343, 199, 50, 14), false);
    SortOnHeaderClicks(*list_, sort_);
    // Ahead of every control: a double click anywhere checks the visible page, Escape is dropped.
    qApp->installEventFilter(this);
}

CGBackupSaveDlg::~CGBackupSaveDlg() {
    // Takes the application-wide filter off, so events of other windows no longer pass through
    // this dialog's eventFilter.
    qApp->removeEventFilter(this);
}

bool CGBackupSaveDlg::InitDialog() {
    FillGroupList(*list_);
    for (int row = 0; row < list_->rowTotal(); ++row) {
        list_->topLevelItem(row)->setCheckState(0, Qt::Unchecked);
    }
    list_->clearSelection();
    // The mode defaults to ascending and the column to -1, which means no sort: the rows then keep
    // the order FillGroupList gave them.
    sort_.sortMode = platform::GetProfileInt(u"Settings", u"gidSortMode", kSortAscending);
    sort_.sortItem = platform::GetProfileInt(u"Settings", u"gidSortItem", -1);
    if (sort_.sortItem >= 0) {
        SortGroupRows(*list_, sort_);
        RefreshRowDates(*list_);
    }
    ShowSortArrow(*list_, sort_);
    ui::RestoreWindowRect(*this);
    return true;
}

// Reads the check mark in column 0 and maps each row to its table slot through slotOfRow, so the
// result follows the shown order, not the table order.
std::vector<std::size_t> CGBackupSaveDlg::CheckedSlots() const {
    std::vector<std::size_t> checkedSlots;
    for (int row = 0; row < list_->rowTotal(); ++row) {
        if (list_->topLevelItem(row)->checkState(0) == Qt::Checked) {
            checkedSlots.push_back(list_->slotOfRow(row));
        }
    }
    return checkedSlots;
}

void CGBackupSaveDlg::CheckVisibleRows() {
    // Focus moves to the list even when it is empty.
    list_->setFocus();
    if (list_->rowTotal() == 0) {
        return;
    }
    // The top visible row is the one under viewport point (1,1), or row 0 if none is there. A page
    // is the viewport height divided by that row's height, floored at 1. Example: a 153-pixel
    // viewport with 17-pixel rows and row 4 at the top checks rows 4 to 12.
    const QModelIndex top = list_->indexAt(QPoint(1, 1));
    const int first = top.isValid() ? top.row() : 0;
    const int rowHeight = std::max(1, list_->visualItemRect(list_->topLevelItem(first)).height());
    const int perPage = std::max(1, list_->viewport()->height() / rowHeight);
    // The bound is clamped to rowTotal, so a short last page checks only the rows it has.
    for (int row = first; row < std::min(first + perPage, list_->rowTotal()); ++row) {
        list_->topLevelItem(row)->setCheckState(0, Qt::Checked);
    }
}

void CGBackupSaveDlg::OnCommand(int id) {
    if (id == kSelectVisible) {
        CheckVisibleRows();
    } else if (id == kMakeBundle) {
        // Sends the slots even when none is checked; MakeKeyBundle warns about an empty choice.
        MakeKeyBundle(this, CheckedSlots());
    } else {
        KestrumDialog::OnCommand(id);
    }
}

bool CGBackupSaveDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only events of widgets inside this dialog's window count. Events of other windows pass on
    // untouched.
    const bool mine = watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this;
    if (mine && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        CheckVisibleRows();
        // Consuming the double click keeps the control under the pointer from ever seeing it.
        return true;
    }
    if (mine && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Consuming Escape keeps it from reaching the dialog, so it never closes it.
        return true;
    }
    // Not the base dialog's filter: that one swallows Enter, which here presses select-all.
    return QDialog::eventFilter(watched, event);
}

} // namespace kestrum::app
