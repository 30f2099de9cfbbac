#include "ui/login/login_last_one_dlg.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/engine/engine_ui.h"
#include "ui/login/password_edit.h"
#include "ui/string_table.h"

namespace kestrum::ui {

CLoginLastOneDlg::CLoginLastOneDlg(const LoginPolicy& policy, QWidget* parent)
    : LoginDialogBase(policy, policy.lastTry.templateId, 221, 127, parent) {
    const LoginPolicy::LastTry& texts = policy.lastTry;
    // The only warning before every group is deleted: each line has room to wrap once, so that no word of
    // it is ever cut off, in either language.
    auto* frame = new QGroupBox(LoadString(texts.warningFrame.stringId), this);
    frame->setObjectName(QString::number(texts.warningFrame.controlId));
    frame->setGeometry(DluToPixels(QRect(7, 5, 207, 58)));
    AddText(texts.warningLine1, QRect(13, 17, 196, 20));
    AddText(texts.warningLine2, QRect(13, 39, 196, 20));
    AddText(texts.prompt, QRect(7, 70, 207, 10));
    edit_ = AddPasswordEdit(*this, texts.editId, QRect(7, 82, 207, 13));
    AddLoginButtons(policy.loginString, QRect(106, 106, 50, 14), QRect(164, 106, 50, 14));
    connect(edit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { control(core::IDOK)->setEnabled(!text.isEmpty()); });
}

bool CLoginLastOneDlg::InitDialog() {
    MoveToPosition();
    SetCaptionString(policy().lastTry.captionString);
    control(core::IDOK)->setEnabled(false);
    edit_->setFocus();
    return true;
}

void CLoginLastOneDlg::OnCommand(int id) {
    if (id == core::IDOK) {
        ReadPasswordEdit(*edit_, password_);
        RecordPosition();
        const Entry entry = CheckEntry(password_.View(), *edit_);
        // The last try wipes everything: never on a password that could not even be compared.
        if (entry == Entry::kNotCounted) {
            return;
        }
        const bool right = entry == Entry::kRight;
        setLoginResult(right ? int{kLoginPasswordRight} : int{kLastTryWrongPassword});
        EndDialog(right ? core::IDOK : core::IDCANCEL);
    } else if (id == core::IDCANCEL) {
        Cancel();
    }
}

void CLoginLastOneDlg::OnDestroy() {
    edit_->clear();
}

} // namespace kestrum::ui
