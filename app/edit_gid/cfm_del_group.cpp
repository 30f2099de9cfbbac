/*
 * Builds the dialog that confirms the removal of a group. The label is filled from the public
 * message field when the dialog opens. The caller compares the dialog's result with IDOK.
 */
#include "app/edit_gid/cfm_del_group.h"

#include <QLabel>
#include <QPushButton>

#include "core/engine/engine_ui.h"
#include "ui/string_table.h"

namespace kestrum::app {

CCfmDelGroup::CCfmDelGroup(QWidget* parent) : ui::KestrumDialog(kTemplate, 247, 74, Keys::Standard, parent) {
    AddStatic(kMessage, QString(), QRect(10, 10, 227, 34));
    // Cancel first in the tab order and the default button.
    AddButton(core::IDCANCEL, ui::TemplateText(kTemplate, core::IDCANCEL), QRect(130, 52, 55, 14), true);
    AddButton(core::IDOK, ui::TemplateText(kTemplate, core::IDOK), QRect(62, 52, 55, 14), false);
}

bool CCfmDelGroup::InitDialog() {
    SetCaptionText(ui::TemplateText(kTemplate, "caption"));
    static_cast<QLabel*>(control(kMessage))->setText(message);
    control(core::IDCANCEL)->setFocus();
    return true;
}

} // namespace kestrum::app
