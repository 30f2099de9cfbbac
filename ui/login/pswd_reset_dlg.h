// CPswdResetDlg: sets a new login password, typed twice. Entries that differ, a password the stored form
// cannot keep and a failed store each give their message and keep the dialog open; a stored password
// gives 1, Cancel 2.
#pragma once

#include "core/login/password_text.h"
#include "ui/login/login_dialog_base.h"

class QLineEdit;

namespace kestrum::ui {

class CPswdResetDlg : public LoginDialogBase {
    Q_OBJECT

public:
    explicit CPswdResetDlg(const LoginPolicy& policy, QWidget* parent = nullptr);

    // The password now in force, after the result 1.
    const core::PasswordText& newPassword() const { return newPassword_; }

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;
    void OnDestroy() override;

private:
    void UpdateOk();
    void Set();

    QLineEdit* newEdit_ = nullptr;
    QLineEdit* repeatEdit_ = nullptr;
    core::PasswordText newPassword_;
};

} // namespace kestrum::ui
