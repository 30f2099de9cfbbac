#include "app/backup/gbackup_alert_dlg.h"

#include <QPushButton>

#include "core/engine/engine_ui.h"
#include "ui/string_table.h"

namespace kestrum::app {

CGbackupAlertDlg::CGbackupAlertDlg(QWidget* parent) : KestrumDialog(kTemplate, 200, 70, Keys::Standard, parent) {
    SetCaptionText(ui::TemplateText(kTemplate, "caption"));
    AddStatic(kWarning, ui::TemplateText(kTemplate, kWarning), QRect(10, 8, 180, 36));
    AddButton(core::IDOK, ui::TemplateText(kTemplate, core::IDOK), QRect(84, 50, 50, 14), false);
    // Going on replaces every group held now: only a deliberate choice of OK does, never a quick Enter.
    AddButton(core::IDCANCEL, ui::TemplateText(kTemplate, core::IDCANCEL), QRect(140, 50, 50, 14), true)->setFocus();
}

} // namespace kestrum::app
