/*
 * Makes member keys of the single group whose slot is set before the dialog runs. InitDialog shows
 * that group's name. The administrator button makes a key with administrator authority and the
 * member-key button one with member authority, both to the chosen output, and the dialog stays
 * open.
 */
#include "app/member_key/add_member_dlg_pro.h"

#include <QLabel>

#include "app/key_list/key_list_rows.h"
#include "app/member_key/make_member_key.h"
#include "core/engine/engine_ui.h"
#include "core/groups/group_table.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"

namespace kestrum::app {

CAddMemberDlgPro::CAddMemberDlgPro(QWidget* parent) : MemberKeyDialog(kTemplate, 230, 110, parent) {
    QLabel* nameLabel = AddStatic(-1, ui::TemplateText(kTemplate, "nameLabel"), QRect(10, 10, 40, 10));
    // The caption labels the group's name, which a screen reader reads as the label's own text.
    nameLabel->setBuddy(AddStatic(kName, QString(), QRect(52, 10, 170, 10)));
    AddOutputRadios(QRect(7, 26, 120, 40));
    AddButton(kAdministratorButton, ui::TemplateText(kTemplate, kAdministratorButton), QRect(136, 30, 86, 14), false);
    AddButton(kMemberKeyButton, ui::TemplateText(kTemplate, kMemberKeyButton), QRect(136, 50, 86, 14), false);
    AddButton(core::IDOK, ui::TemplateText(kTemplate, core::IDOK), QRect(172, 88, 50, 14), false);
}

bool CAddMemberDlgPro::InitDialog() {
    // A slot beyond the table leaves the name empty instead of reading past the table.
    const bool known = targetSlot_ < core::kGroupTableSlots;
    static_cast<QLabel*>(control(kName))
        ->setText(known ? GroupNameCell(core::TheGroupTable()[targetSlot_]) : QString());
    RestoreOutputAndPlace();
    return true;
}

void CAddMemberDlgPro::OnCommand(int id) {
    if (id == kAdministratorButton || id == kMemberKeyButton) {
        // Unlike CAddMemberDlg, the two buttons here give different authorities.
        const std::uint32_t authority =
            id == kAdministratorButton ? core::kAuthorityAdministrator : core::kAuthorityMember;
        MakeMemberKey(this, targetSlot_, authority, output());
        return;
    }
    KestrumDialog::OnCommand(id);
}

void RunAddMemberDlgPro(std::size_t slot) {
    CAddMemberDlgPro dialog;
    // InitDialog reads targetSlot_, so the slot must be set before Run.
    dialog.setTargetSlot(slot);
    ui::ModalRunner::Run(dialog);
}

} // namespace kestrum::app
