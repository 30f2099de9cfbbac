/*
 * Shows the usable groups in a combo box and keeps in rows_ the group-table slot each row stands
 * for. InitDialog fills the list and preselects the row of the group stored in selGrp. OK writes
 * the chosen group back to selGrp and records chosenSlot_, and RunSelectGid then copies that
 * slot's ID into the caller's buffer.
 */
#include "app/select_gid/select_gid.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <string>

#include "app/select_gid/gid_indexes.h"
#include "core/groups/group_dates.h"
#include "core/groups/group_table.h"
#include "platform/code_page.h"
#include "platform/profile.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

constexpr int kCloseFilesPrompt = 1055;
constexpr int kLockCaption = 265;
constexpr int kGroupChangeCaption = 266;
constexpr int kGroupChangePrompt = 267;
constexpr qsizetype kMaxNameUnits = 49;

} // namespace

CSelectGid::CSelectGid(QWidget* parent) : KestrumDialog(kTemplate, 220, 76, Keys::Standard, parent) {
    AddStatic(kLockPrompt, ui::TemplateText(kTemplate, kLockPrompt), QRect(10, 8, 200, 10));
    list_ = new QComboBox(this);
    list_->setObjectName(QString::number(kGroupList));
    list_->setEditable(false);
    list_->setMaxVisibleItems(12);
    list_->setGeometry(DluToPixels(QRect(10, 21, 200, 14)));
    AddStatic(kCloseFilesPrompt, ui::TemplateText(kTemplate, kCloseFilesPrompt), QRect(10, 41, 200, 10));
    AddButton(core::IDOK, ui::TemplateText(kTemplate, core::IDOK), QRect(53, 56, 50, 14), true);
    AddButton(core::IDCANCEL, ui::TemplateText(kTemplate, core::IDCANCEL), QRect(117, 56, 50, 14), false);
}

bool CSelectGid::InitDialog() {
    if (groupChange_) {
        SetCaptionString(kGroupChangeCaption);
        static_cast<QLabel*>(control(kLockPrompt))->setText(ui::LoadString(kGroupChangePrompt));
    } else {
        SetCaptionString(kLockCaption);
    }
    FillSelectionList();
    if (!rows_.empty()) {
        list_->setCurrentIndex(FindSelectedRow());
    }
    // Without a row there is nothing to choose; OK would name no group.
    control(core::IDOK)->setEnabled(!rows_.empty());
    list_->setFocus();
    return true;
}

bool CSelectGid::AppendRow(std::size_t slot, std::vector<bool>& listed) {
    // A slot is refused when it is out of range, already listed, or when the list already holds
    // kMaxRows rows; the listed flags make the second pass of FillSelectionList skip the slots the
    // key-list order already placed.
    if (slot >= core::kGroupTableSlots || listed[slot] || rows_.size() >= kMaxRows) {
        return false;
    }
    const core::GroupRecord& record = core::TheGroupTable()[slot];
    const std::string_view name = core::GroupNameText(record);
    // Groups without a name, or whose dates CheckGroupDates does not report as valid, are left
    // out.
    if (name.empty() || core::CheckGroupDates(core::GroupIdText(record)) != core::kDatesValid) {
        return false;
    }
    std::u16string text;
    // Bytes that do not convert show as replacement characters in a shown name.
    (void)platform::FromCodePage(platform::ThreadCodePage(), name, text);
    // A name longer than 49 UTF-16 units is cut to its first 49.
    list_->addItem(QString::fromStdU16String(text).left(kMaxNameUnits));
    rows_.push_back(slot);
    listed[slot] = true;
    return true;
}

void CSelectGid::FillSelectionList() {
    list_->clear();
    rows_.clear();
    std::vector<bool> listed(core::kGroupTableSlots, false);
    const std::u16string order = platform::GetProfileString(u"Settings", u"gidIndexes");
    // Example: with gidIndexes "5,2,5," the rows start with slot 5 and then slot 2, if they are
    // usable; the repeated 5 is refused, and the second loop adds the other usable slots from 0
    // upward.
    for (const long long item : ReadGidIndexItems(order)) {
        if (item >= 0 && item < static_cast<long long>(core::kGroupTableSlots)) {
            AppendRow(static_cast<std::size_t>(item), listed);
        }
    }
    for (std::size_t slot = 0; slot < core::kGroupTableSlots; ++slot) {
        AppendRow(slot, listed);
    }
}

int CSelectGid::FindSelectedRow() const {
    GroupIdBuffer stored{};
    if (ReadSelectedGroup(stored) != kSelectedGroupRead) {
        return 0;
    }
    const std::string_view storedId(stored.data());
    const auto slot = core::FindGroupSlot(storedId);
    // The decoded ID is wiped as soon as it has been looked up.
    std::fill(stored.begin(), stored.end(), 0);
    // A stored group that is no longer in the table preselects row 0, as does one whose slot is
    // not listed.
    if (!slot) {
        return 0;
    }
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (rows_[row] == *slot) {
            return static_cast<int>(row);
        }
    }
    return 0;
}

void CSelectGid::OnCommand(int id) {
    if (id != core::IDOK) {
        KestrumDialog::OnCommand(id);
        return;
    }
    const int row = list_->currentIndex();
    // currentIndex is -1 for an empty list; with no row there is nothing to choose, so the dialog
    // stays open.
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) {
        return;
    }
    const std::size_t slot = rows_[static_cast<std::size_t>(row)];
    // The result of the write is not checked; chosenSlot_ carries the choice either way.
    WriteSelectedGroup(core::GroupIdText(core::TheGroupTable()[slot]));
    chosenSlot_ = slot;
    EndDialog(core::IDOK);
}

int RunSelectGid(bool groupChange, core::DialogRole role, GroupIdBuffer& groupId) {
    groupId.fill(0);
    CSelectGid dialog;
    dialog.setGroupChange(groupChange);
    const int result = ui::ModalRunner::Run(dialog, role);
    if (result != core::IDOK || !dialog.chosenSlot()) {
        // OK without a chosen slot is reported as IDCANCEL, so kGroupChosen always comes with a
        // filled ID.
        return result == core::IDOK ? core::IDCANCEL : result;
    }
    const std::string_view id =
        core::GroupIdText(core::TheGroupTable()[*dialog.chosenSlot()]).substr(0, core::kGroupIdLength);
    std::copy(id.begin(), id.end(), groupId.begin());
    return kGroupChosen;
}

} // namespace kestrum::app
