/*
 * Runs the relabel flow for the selected group row. It turns away a missing selection and Free Ziz
 * groups, opens CEditGidLabel on the texts the row shows, cuts and checks the result, writes it to
 * the group table, saves the store through GroupChange, and finally rewrites the row's cells from
 * the stored record. Each way out returns its own result code, and once the table has been
 * touched, a failure refills the list.
 */
#include "app/key_list/edit_selected_group.h"

#include <optional>
#include <string>

#include "app/key_list/edit_gid_label.h"
#include "app/key_list/group_change.h"
#include "app/key_list/key_list_ctrl.h"
#include "app/key_list/key_list_rows.h"
#include "core/engine/engine_ui.h"
#include "core/groups/group_table.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"

namespace kestrum::app {

const char16_t* const kFreeZizEditWarning = u"この種類のキーは編集できません。";

int EditSelectedGroup(QWidget& owner, CEditListCtrl& list, const std::function<void()>& refill) {
    const int row = list.selectedRow();
    if (row < 0) {
        return kNothingEdited;
    }
    const std::size_t slot = list.slotOfRow(row);
    // The bound check comes first, so a slot beyond the table is never used as an index; such a
    // slot skips the warning.
    if (slot < core::kGroupTableSlots && IsFreeZizAuthority(core::TheGroupTable()[slot].authority)) {
        ui::MessageBoxes::ShowText(QString::fromUtf16(kFreeZizEditWarning), core::MB_OK | core::MB_ICONWARNING,
                                   QStringLiteral("Kestrum 730"), &owner);
        return kNothingEdited;
    }
    // The last column is the notes in both layouts: column 2 of the plain list, column 4 of the
    // pro list.
    const int notesColumn = list.columnTotal() - 1;
    const QString shownName = list.cellText(row, 0);
    const QString shownRemark = list.cellText(row, notesColumn);
    CEditGidLabel label(&owner);
    label.name = shownName;
    label.remark = shownRemark;
    if (ui::ModalRunner::Run(label) != core::IDOK) {
        return kNothingEdited;
    }
    // Cut to what a row can show before anything is checked or stored.
    const std::u16string name = label.name.left(kShownNameUnits).toStdU16String();
    const std::u16string remark = label.remark.left(kShownRemarkUnits).toStdU16String();
    if (name.empty()) {
        ui::MessageBoxes::Show(kStringInputGroupName, core::MB_OK | core::MB_ICONWARNING, kStringCaption, &owner);
        return kNothingEdited;
    }
    // A text the user left as it was keeps the bytes stored.
    const auto changed = [](const std::u16string& typed, const QString& shown) {
        return typed != shown.toStdU16String() ? std::optional<std::u16string_view>(typed) : std::nullopt;
    };
    // Built before SetGroupLabel, so its copy is the table before the change; Save puts that copy
    // back if saving fails.
    GroupChange change;
    if (core::SetGroupLabel(slot, changed(name, shownName), changed(remark, shownRemark)) != core::kLabelWritten) {
        ui::MessageBoxes::Show(kStringEditFailed, core::MB_OK | core::MB_ICONWARNING, kStringCaption, &owner);
        // The rows may no longer match the table; show the table as it is.
        refill();
        return kRelabelFailed;
    }
    if (!change.Save(&owner)) {
        refill();
        return kRelabelNotSaved;
    }
    // What the table now holds, after the conversion to the code page.
    const core::GroupRecord& record = core::TheGroupTable()[slot];
    // The cells are written from the record, not from the typed texts, so they show what the code
    // page kept.
    list.SetCellText(row, 0, GroupNameCell(record));
    list.SetCellText(row, notesColumn, GroupRemarkCell(record));
    return kGroupRelabelled;
}

} // namespace kestrum::app
