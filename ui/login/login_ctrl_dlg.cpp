/*
 * Builds and runs the first login dialog: a bold right-aligned prompt, a second prompt, a masked
 * password edit and the OK/Cancel pair, with OK enabled only while the edit holds text. OK reads
 * the edit into password_, records the position and hands the entry to CheckEntry. A right entry
 * ends the dialog with kLoginPasswordRight, and a wrong one clears the edit and counts a try. Once
 * tries_ has reached kWrongEntriesKept, the next wrong entry ends the dialog with
 * kLoginTriesUsedUp.
 */
#include "ui/login/login_ctrl_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/engine/engine_ui.h"
#include "ui/login/password_edit.h"

namespace kestrum::ui {

namespace {

constexpr int kBoldPromptPixels = 13;

} // namespace

// Starting from the shared counter lets a re-login carry on the count: if *loginTries is 3, only
// five more wrong entries are kept here.
CLoginCtrlDlg::CLoginCtrlDlg(const LoginPolicy& policy, QWidget* parent)
    : LoginDialogBase(policy, policy.first.templateId, 221, 65, parent),
      tries_(policy.loginTries ? *policy.loginTries : 0) {
    QLabel* bold = AddText(policy.first.boldPrompt, QRect(7, 10, 44, 10));
    bold->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QFont font = bold->font();
    font.setBold(true);
    font.setPixelSize(kBoldPromptPixels);
    bold->setFont(font);
    AddText(policy.first.prompt, QRect(55, 10, 159, 10));
    edit_ = AddPasswordEdit(*this, policy.first.editId, QRect(7, 24, 207, 13));
    AddLoginButtons(policy.loginString, QRect(106, 44, 50, 14), QRect(164, 44, 50, 14));
    connect(edit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { control(core::IDOK)->setEnabled(!text.isEmpty()); });
}

bool CLoginCtrlDlg::InitDialog() {
    SetCaptionString(policy().first.captionString);
    // The edit starts empty, so OK starts disabled; the textChanged connection enables it once
    // something is typed.
    control(core::IDOK)->setEnabled(false);
    edit_->setFocus();
    return true;
}

void CLoginCtrlDlg::OnCommand(int id) {
    if (id == core::IDOK) {
        Ok();
    } else if (id == core::IDCANCEL) {
        Cancel();
    }
}

void CLoginCtrlDlg::Ok() {
    ReadPasswordEdit(*edit_, password_);
    RecordPosition();
    const Entry entry = CheckEntry(password_.View(), *edit_);
    // CheckEntry has already cleared the edit and told the user, so the entry is neither counted
    // nor ends the dialog.
    if (entry == Entry::kNotCounted) {
        return;
    }
    if (entry == Entry::kRight) {
        setLoginResult(kLoginPasswordRight);
        EndDialog(core::IDOK);
        return;
    }
    // Worked count from 0: wrong entries one to eight find tries_ at 0 to 7 and raise it to 8, and
    // the ninth finds 8 and ends the dialog.
    if (tries_ < kWrongEntriesKept) {
        // No message and no beep: the cleared edit (and the disabled OK) says it all.
        edit_->clear();
        ++tries_;
        // Written back after each kept wrong entry, so the next dialog sharing the counter starts
        // where this one stopped.
        if (policy().loginTries) {
            *policy().loginTries = tries_;
        }
        return;
    }
    setLoginResult(kLoginTriesUsedUp);
    EndDialog(core::IDCANCEL);
}

void CLoginCtrlDlg::OnDestroy() {
    // The masked text is emptied from the widget when the dialog goes.
    edit_->clear();
}

} // namespace kestrum::ui
