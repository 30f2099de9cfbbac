/*
 * Runs the set/reset dialog, whose OK button is enabled only while both masked edits hold text.
 * Set checks three things in order: that the two entries match, that the stored form can hold the
 * password, and that the policy's writePassword returns kPasswordWritten. The first check that
 * fails shows its message and keeps the dialog open. Only after a successful write is the password
 * copied into newPassword_ and the dialog ended with kLoginNewPasswordSet.
 */
#include "ui/login/pswd_reset_dlg.h"

#include <QLineEdit>
#include <QPushButton>

#include "core/engine/engine_ui.h"
#include "core/login/login_password.h"
#include "ui/login/password_edit.h"
#include "ui/message_boxes.h"

namespace kestrum::ui {

CPswdResetDlg::CPswdResetDlg(const LoginPolicy& policy, QWidget* parent)
    : LoginDialogBase(policy, policy.reset.templateId, 221, 94, parent) {
    const LoginPolicy::Reset& texts = policy.reset;
    AddText(texts.newPrompt, QRect(7, 7, 207, 10));
    newEdit_ = AddPasswordEdit(*this, texts.newEditId, QRect(7, 19, 207, 13));
    AddText(texts.repeatPrompt, QRect(7, 38, 207, 10));
    repeatEdit_ = AddPasswordEdit(*this, texts.repeatEditId, QRect(7, 50, 207, 13));
    AddLoginButtons(texts.setString, QRect(106, 72, 50, 14), QRect(164, 72, 50, 14));
    // Both edits run the same check because OK needs both of them non-empty.
    connect(newEdit_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(repeatEdit_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
}

bool CPswdResetDlg::InitDialog() {
    MoveToPosition();
    SetCaptionString(policy().reset.captionString);
    control(core::IDOK)->setEnabled(false);
    newEdit_->setFocus();
    return true;
}

void CPswdResetDlg::UpdateOk() {
    control(core::IDOK)->setEnabled(!newEdit_->text().isEmpty() && !repeatEdit_->text().isEmpty());
}

void CPswdResetDlg::OnCommand(int id) {
    if (id == core::IDOK) {
        Set();
    } else if (id == core::IDCANCEL) {
        Cancel();
    }
}

void CPswdResetDlg::Set() {
    // Taken first, so every OK records the position, including those that stay open with a
    // message.
    RecordPosition();
    core::PasswordText first;
    core::PasswordText second;
    ReadPasswordEdit(*newEdit_, first);
    ReadPasswordEdit(*repeatEdit_, second);
    const LoginPolicy& p = policy();
    // The views are compared unit by unit, so any difference counts; neither edit is cleared on a
    // mismatch.
    if (first.View() != second.View()) {
        MessageBoxes::Show(p.entriesDiffer, core::MB_OK, p.messageCaption, this);
        return;
    }
    // A password cut or changed on its way into the stored form could never be typed again.
    if (!FitsStoredPasswordForm(first.View())) {
        MessageBoxes::Show(p.unstorableMessage, core::MB_OK, p.messageCaption, this);
        return;
    }
    // A policy with no writePassword is treated as a failed store, never as a success.
    if (!p.writePassword || p.writePassword(first.View()) != core::kPasswordWritten) {
        MessageBoxes::Show(p.saveFailedMessage, core::MB_OK, p.messageCaption, this);
        return;
    }
    // Copied from another PasswordText, so it always fits.
    (void)newPassword_.Assign(first.View());
    setLoginResult(kLoginNewPasswordSet);
    EndDialog(core::IDOK);
}

void CPswdResetDlg::OnDestroy() {
    // Both masked texts are emptied from their widgets when the dialog goes.
    newEdit_->clear();
    repeatEdit_->clear();
}

} // namespace kestrum::ui
