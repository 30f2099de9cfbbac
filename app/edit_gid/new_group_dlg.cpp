/*
 * Builds the new-group dialog from shared label edits and handles OK. The name is cut to
 * kShownNameUnits and must not be empty, and the label must pass AcceptStorableLabel. Then the
 * record from BuildNewGroupRecord goes to TryAddGroup.
 */
#include "app/edit_gid/new_group_dlg.h"

#include <QLineEdit>

#include "app/edit_gid/new_group_record.h"
#include "app/key_list/edit_gid_label.h"
#include "app/key_list/edit_selected_group.h"
#include "app/key_list/group_change.h"
#include "app/key_list/key_list_rows.h"
#include "app/key_list/label_text.h"
#include "core/engine/engine_ui.h"
#include "core/groups/group_table.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

constexpr int kCaptionString = 302;
constexpr int kTableFullString = 222;

} // namespace

DUzodOdeRevivo::DUzodOdeRevivo(QWidget* parent) : ui::KestrumDialog(kTemplate, 283, 66, Keys::Standard, parent) {
    const LabelEdits edits = AddLabelEdits(*this, kTemplate);
    nameEdit_ = edits.name;
    remarkEdit_ = edits.remark;
    AddButton(core::IDOK, ui::TemplateText(kTemplate, core::IDOK), QRect(170, 45, 50, 14), true);
    AddButton(core::IDCANCEL, ui::TemplateText(kTemplate, core::IDCANCEL), QRect(226, 45, 50, 14), false);
}

bool DUzodOdeRevivo::InitDialog() {
    SetCaptionString(kCaptionString);
    nameEdit_->setMaxLength(CEditGidLabel::kNameLimit);
    remarkEdit_->setMaxLength(CEditGidLabel::kRemarkLimit);
    nameEdit_->setFocus();
    return true;
}

void DUzodOdeRevivo::OnCommand(int id) {
    // Any other command, such as Cancel, goes to the base dialog.
    if (id != core::IDOK) {
        KestrumDialog::OnCommand(id);
        return;
    }
    // The name is cut before the emptiness check, so it is tested as it will be shown.
    const QString name = nameEdit_->text().left(kShownNameUnits);
    if (name.isEmpty()) {
        ui::MessageBoxes::Show(kStringInputGroupName, core::MB_OK | core::MB_ICONWARNING, kStringCaption, this);
        return;
    }
    const QString remark = remarkEdit_->text();
    if (!AcceptStorableLabel(*this, name, remark)) {
        return;
    }
    // change exists before TryAddGroup runs, and its Save is called only when the table had room.
    GroupChange change;
    if (core::TryAddGroup(BuildNewGroupRecord(name, remark)) == core::kTableFull) {
        ui::MessageBoxes::Show(kTableFullString, core::MB_OK | core::MB_ICONWARNING, kStringCaption, this);
    } else {
        // Told when it fails; the list shows what is stored either way.
        (void)change.Save(this);
    }
    // The dialog ends with OK either way; only an empty name or a refused label keeps it open.
    EndDialog(core::IDOK);
}

} // namespace kestrum::app
