/*
 * Asks for a backup password on top of PasswordBytesDialog: the constructor lays out the prompt,
 * the password edit and the OK and Cancel buttons from the template, InitDialog picks caption and
 * prompt by mode, and Ok copies the entry into a fixed byte buffer that the destructor wipes.
 * AskBackupPassword runs it through RunPasswordDialog.
 */
#include "app/backup/backup_pass_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <string.h>

#include "app/backup/backup_strings.h"
#include "core/engine/engine_ui.h"
#include "ui/string_table.h"

namespace kestrum::app {

namespace {

constexpr int kSetCaption = 301;
constexpr int kEnterCaption = 303;
constexpr int kSetPrompt = 304;
constexpr int kEnterPrompt = 305;
// At most 32 bytes of the entry are taken.
constexpr std::size_t kPasswordBytes = 32;

} // namespace

CBackupPassDialog::CBackupPassDialog(QWidget* parent)
    : PasswordBytesDialog(kTemplate, 186, 62, Keys::Standard, parent) {
    QLabel* prompt = AddStatic(kPrompt, ui::TemplateText(kTemplate, kPrompt), QRect(7, 8, 172, 10));
    prompt->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    AddPasswordEdit(kPasswordEdit, QRect(7, 22, 172, 13));
    AddButton(core::IDOK, ui::TemplateText(kTemplate, core::IDOK), QRect(71, 42, 50, 14), true);
    AddButton(core::IDCANCEL, ui::TemplateText(kTemplate, core::IDCANCEL), QRect(129, 42, 50, 14), false);
    SetCaptionText(ui::TemplateText(kTemplate, "caption"));
}

CBackupPassDialog::~CBackupPassDialog() {
    // explicit_bzero is not removed as a dead store, so the password bytes do not stay in memory
    // after the dialog.
    explicit_bzero(passwordBytes_.data(), passwordBytes_.size());
}

bool CBackupPassDialog::InitDialog() {
    auto* prompt = static_cast<QLabel*>(control(kPrompt));
    // A mode other than set or enter keeps the template's caption and prompt text.
    if (mode_ == kSetMode) {
        SetCaptionString(kSetCaption);
        prompt->setText(ui::LoadString(kSetPrompt));
    } else if (mode_ == kEnterMode) {
        SetCaptionString(kEnterCaption);
        prompt->setText(ui::LoadString(kEnterPrompt));
    }
    passwordEdit()->setAccessibleName(prompt->text());
    passwordEdit()->setFocus();
    return true;
}

void CBackupPassDialog::Ok() {
    // The 33rd byte stays zero: the bundle's key text ends there.
    if (TakePasswordBytes(std::span(passwordBytes_).first(kPasswordBytes), kStringBackupCaption)) {
        EndDialog(core::IDOK);
    }
}

int AskBackupPassword(int mode, BackupPasswordBytes& password) {
    return RunPasswordDialog<CBackupPassDialog>(mode, password);
}

} // namespace kestrum::app
