/*
 * Builds the /send dialog: a two-column key list of the groups (name, unlock limit), the chosen
 * group's name, output choices and the key buttons. InitDialog fills the list and selects row 0.
 * Each selection change updates the name and enables the key buttons only for a group whose unlock
 * limit has not passed. Either button makes an administrator key of the selected row's slot.
 */
#include "app/member_key/add_member_dlg.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <array>

#include "app/key_list/key_list_ctrl.h"
#include "app/key_list/key_list_rows.h"
#include "app/member_key/make_member_key.h"
#include "core/engine/engine_ui.h"
#include "core/groups/group_dates.h"
#include "core/groups/group_table.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

// The strings listed for the second column are the three that LimitCell picks from.
constexpr std::array<KeyListColumn, 2> kColumns{{{146, 250}, {149, 150, {155, 220, 221}}}};
constexpr int kNoLimitString = 155;
constexpr int kTimeLimitedString = 220;
constexpr int kExpiredString = 221;

// dates comes from CheckGroupDates: the limit counts as passed when date B has passed, alone or
// together with date A.
bool UnlockLimitPassed(int dates) {
    return dates == core::kDateBPassed || dates == core::kBothDatesPassed;
}

QString LimitCell(const core::GroupRecord& record, int dates) {
    // An unset date B shows the no-limit text whatever dates says.
    if (!core::IsDateSet(record.dateB)) {
        return ui::LoadString(kNoLimitString);
    }
    return ui::LoadString(UnlockLimitPassed(dates) ? kExpiredString : kTimeLimitedString);
}

} // namespace

CAddMemberDlg::CAddMemberDlg(QWidget* parent) : MemberKeyDialog(kTemplate, 290, 200, parent) {
    auto* listBox = new QGroupBox(ui::TemplateText(kTemplate, "listGroup"), this);
    listBox->setGeometry(DluToPixels(QRect(7, 7, 276, 120)));
    list_ = new CEditListCtrl(this);
    list_->setObjectName(QString::number(kKeyList));
    list_->setGeometry(DluToPixels(QRect(14, 19, 262, 101)));
    list_->SetColumns(kColumns);
    list_->setAccessibleName(listBox->title());
    auto* nameLabel = AddStatic(-1, ui::TemplateText(kTemplate, "nameLabel"), QRect(14, 134, 60, 10));
    name_ = AddStatic(kName, QString(), QRect(76, 134, 200, 10));
    // The caption labels the group's name, which a screen reader reads as the label's own text.
    nameLabel->setBuddy(name_);
    AddOutputRadios(QRect(7, 148, 130, 40));
    // Hidden, but it is still created, because SelectionChanged enables it through
    // control(kAdministratorButton).
    AddButton(kAdministratorButton, ui::TemplateText(kTemplate, kAdministratorButton), QRect(146, 152, 72, 14), false)
        ->hide();
    AddButton(kMemberKeyButton, ui::TemplateText(kTemplate, kMemberKeyButton), QRect(146, 152, 72, 14), false);
    AddButton(core::IDOK, ui::TemplateText(kTemplate, core::IDOK), QRect(233, 176, 50, 14), false);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
    // sort_ is a member of this dialog, so it lives as long as the list, as SortOnHeaderClicks
    // needs.
    SortOnHeaderClicks(*list_, sort_);
}

bool CAddMemberDlg::InitDialog() {
    // The rows must exist before SelectRow(0) can pick the first one.
    FillRows();
    list_->SelectRow(0);
    RestoreOutputAndPlace();
    list_->setFocus();
    return true;
}

void CAddMemberDlg::FillRows() {
    list_->DeleteAllRows();
    const std::size_t used = core::CountUsedSlots();
    // Rows go in slot order, and each row's item data is its slot. The date flags are set right
    // away, so expired groups show from the start.
    for (std::size_t slot = 0; slot < used; ++slot) {
        const core::GroupRecord& record = core::TheGroupTable()[slot];
        const int dates = core::CheckGroupDates(core::GroupIdText(record));
        const int row = list_->AppendRow(slot, {GroupNameCell(record), LimitCell(record, dates)});
        list_->SetRowDates(row, dates);
    }
}

void CAddMemberDlg::SelectionChanged() {
    const int row = list_->selectedRow();
    bool usable = false;
    QString name;
    // The slot is range-checked before the table is read. With no selection or an out-of-range
    // slot, the name is emptied and both buttons are disabled.
    if (row >= 0 && list_->slotOfRow(row) < core::kGroupTableSlots) {
        const core::GroupRecord& record = core::TheGroupTable()[list_->slotOfRow(row)];
        usable = !UnlockLimitPassed(core::CheckGroupDates(core::GroupIdText(record)));
        name = GroupNameCell(record);
    }
    name_->setText(name);
    control(kAdministratorButton)->setEnabled(usable);
    control(kMemberKeyButton)->setEnabled(usable);
}

void CAddMemberDlg::OnCommand(int id) {
    // Ids other than the two key buttons go to the base dialog's handling.
    if (id != kAdministratorButton && id != kMemberKeyButton) {
        KestrumDialog::OnCommand(id);
        return;
    }
    const int row = list_->selectedRow();
    // With no row selected, MakeMemberKey gets no slot.
    const std::optional<std::size_t> slot = row >= 0 ? std::optional(list_->slotOfRow(row)) : std::nullopt;
    // Both buttons give an administrator key: the member keys of this dialog carry the full authority.
    MakeMemberKey(this, slot, core::kAuthorityAdministrator, output());
}

} // namespace kestrum::app
