/*
 * Runs the group-management dialog: a sortable list of the group table, with buttons to edit,
 * delete and add groups and to open key bundles. The sort mode and column are read from the
 * Settings profile section when the dialog opens. They are written back there, with the slot of
 * each row, when the dialog is destroyed. Each command ends with a refill of the list from the
 * table. Delete and key bundles also keep the stored group tree in step with slots that moved or a
 * table that was replaced.
 */
#include "app/edit_gid/edit_gid.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <memory>
#include <string>

#include "app/backup/gbackup.h"
#include "app/edit_gid/delete_selected_group.h"
#include "app/edit_gid/group_tree_info.h"
#include "app/edit_gid/new_group_dlg.h"
#include "app/key_list/edit_selected_group.h"
#include "app/key_list/key_list_ctrl.h"
#include "app/key_list/key_list_rows.h"
#include "core/engine/engine_ui.h"
#include "core/groups/group_table.h"
#include "platform/profile.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"
#include "ui/window_rect.h"

namespace kestrum::app {

namespace {

constexpr std::u16string_view kSettings = u"Settings";
constexpr std::u16string_view kSortModeValue = u"gidSortMode";
constexpr std::u16string_view kSortItemValue = u"gidSortItem";
constexpr std::u16string_view kIndexesValue = u"gidIndexes";

} // namespace

// Each slot is followed by a comma, the last one included: slots 3, 0 and 7 give "3,0,7,", and an
// empty list gives empty text. The digits are ASCII, so widening each char to char16_t keeps them.
std::u16string FormatGidIndexes(const std::vector<std::size_t>& rowSlots) {
    std::u16string text;
    for (const std::size_t slot : rowSlots) {
        const std::string item = std::to_string(slot) + ",";
        text.append(item.begin(), item.end());
    }
    return text;
}

CEditGid::CEditGid(QWidget* parent) : ui::KestrumDialog(kTemplate, 426, 244, Keys::SwallowEnterEscape, parent) {
    using ui::TemplateText;
    auto* box = new QGroupBox(TemplateText(kTemplate, "listGroup"), this);
    box->setGeometry(DluToPixels(QRect(7, 5, 412, 208)));
    groupList_ = new CEditListCtrl(this);
    groupList_->setObjectName(QString::number(kGroupList));
    groupList_->setGeometry(DluToPixels(QRect(14, 17, 398, 189)));
    AddButton(kKeyBundles, TemplateText(kTemplate, kKeyBundles), QRect(7, 222, 80, 14), false);
    AddButton(kNewGroup, TemplateText(kTemplate, kNewGroup), QRect(170, 222, 80, 14), false);
    AddButton(kEdit, TemplateText(kTemplate, kEdit), QRect(255, 222, 50, 14), false);
    AddButton(kDelete, TemplateText(kTemplate, kDelete), QRect(310, 222, 50, 14), false);
    AddButton(core::IDOK, TemplateText(kTemplate, core::IDOK), QRect(369, 222, 50, 14), false);
    SortOnHeaderClicks(*groupList_, sort_);
    // A double click on a row takes the same path as the Edit button.
    connect(groupList_, &QTreeWidget::itemDoubleClicked, this, [this] { OnCommand(kEdit); });
}

bool CEditGid::InitDialog() {
    SetCaptionText(ui::TemplateText(kTemplate, "caption"));
    groupList_->SetColumns(PlainKeyListColumns());
    FillGroupList(*groupList_);
    // kSortAscending and -1 are the defaults when nothing is stored; a sortItem below 0 means no
    // sort column, so the rows keep FillGroupList's order.
    sort_.sortMode = platform::GetProfileInt(kSettings, kSortModeValue, kSortAscending);
    sort_.sortItem = platform::GetProfileInt(kSettings, kSortItemValue, -1);
    if (sort_.sortItem >= 0) {
        SortGroupRows(*groupList_, sort_);
        RefreshRowDates(*groupList_);
    }
    ShowSortArrow(*groupList_, sort_);
    ui::RestoreWindowRect(*this);
    groupList_->setFocus();
    return true;
}

// gidIndexes stores the slot of each row in the order RowSlots gives them, formatted by
// FormatGidIndexes.
void CEditGid::OnDestroy() {
    ui::SaveWindowRectOf(*this);
    // A sort order not saved only means the next opening shows the previous one.
    (void)platform::WriteProfileInt(kSettings, kSortModeValue, sort_.sortMode);
    (void)platform::WriteProfileInt(kSettings, kSortItemValue, sort_.sortItem);
    (void)platform::WriteProfileString(kSettings, kIndexesValue, FormatGidIndexes(groupList_->RowSlots()));
}

void CEditGid::OnCommand(int id) {
    switch (id) {
    case kEdit:
        EditSelectedGroup(*this, *groupList_, [this] { Refill(); });
        break;
    case kDelete:
        DeleteGroup();
        break;
    case kNewGroup:
        NewGroup();
        break;
    case kKeyBundles:
        OpenKeyBundles();
        break;
    default:
        // Other IDs, IDOK among them, go to the base dialog's handling.
        KestrumDialog::OnCommand(id);
        break;
    }
}

void CEditGid::Refill() {
    FillGroupList(*groupList_);
}

void CEditGid::DeleteGroup() {
    if (const auto removed = DeleteSelectedGroup(*this, *groupList_, [this] { Refill(); })) {
        // The group tree names groups by slot: its folders follow the table.
        FollowRemovedSlotInStoredTree(static_cast<int>(*removed));
    }
}

void CEditGid::NewGroup() {
    DUzodOdeRevivo dialog(this);
    ui::ModalRunner::Run(dialog);
    // Refill runs whatever the dialog answered, so the list is redrawn after a cancel as well.
    Refill();
}

void CEditGid::OpenKeyBundles() {
    // The whole table is copied before the bundle step so that it can be compared after it
    // returns. keyBundles_, when set, runs instead of RunGbackup.
    const auto before = std::make_unique<core::GroupTable>(core::TheGroupTable());
    if (keyBundles_) {
        keyBundles_();
    } else {
        RunGbackup();
    }
    // A loaded bundle replaces the table; the folders of the group tree no longer name the same groups.
    if (core::TheGroupTable() != *before) {
        ResetStoredGroupTree();
    }
    // Refilled whether or not the table changed.
    Refill();
}

} // namespace kestrum::app
