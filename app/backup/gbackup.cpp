/*
 * Offers the two backup actions in one small dialog. Making a bundle opens the save dialog, and
 * this dialog closes with kSaveDialogClosed once that one returns, whatever happened in it.
 * Loading runs the load flow, and this dialog closes with kBundleLoaded only when a bundle really
 * replaced the groups.
 */
#include "app/backup/gbackup.h"

#include "app/backup/backup_strings.h"
#include "app/backup/gbackup_save_dlg.h"
#include "app/backup/key_bundle_flows.h"
#include "core/engine/engine_ui.h"
#include "ui/modal_runner.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

constexpr int kNote = 1054;

} // namespace

CGbackup::CGbackup(QWidget* parent) : KestrumDialog(kTemplate, 200, 80, Keys::Standard, parent) {
    AddStatic(kNote, ui::TemplateText(kTemplate, kNote), QRect(10, 8, 180, 24));
    AddButton(kMakeBundle, ui::TemplateText(kTemplate, kMakeBundle), QRect(10, 38, 180, 14), true);
    AddButton(kLoadBundle, ui::TemplateText(kTemplate, kLoadBundle), QRect(10, 58, 180, 14), false);
}

bool CGbackup::InitDialog() {
    SetCaptionString(kStringBackupCaption);
    return true;
}

void CGbackup::OnCommand(int id) {
    if (id == kMakeBundle) {
        CGBackupSaveDlg save;
        ui::ModalRunner::Run(save);
        EndDialog(kSaveDialogClosed);
    } else if (id == kLoadBundle) {
        // A declined or failed load keeps this dialog open, so the user can choose again.
        if (LoadKeyBundle(this)) {
            EndDialog(kBundleLoaded);
        }
    } else {
        KestrumDialog::OnCommand(id);
    }
}

int RunGbackup() {
    CGbackup dialog;
    return ui::ModalRunner::Run(dialog);
}

} // namespace kestrum::app
