// CLoginCtrlDlg: the login dialog. A right password gives 0; the first eight wrong ones clear the edit
// and keep it open, the ninth ends it with -1 (the tenth try is the last-try dialog's); Cancel gives 2.
#pragma once

#include "core/login/password_text.h"
#include "ui/login/login_dialog_base.h"

class QLineEdit;

namespace kestrum::ui {

class CLoginCtrlDlg : public LoginDialogBase {
    Q_OBJECT

public:
    static constexpr int kWrongEntriesKept = 8;

    explicit CLoginCtrlDlg(const LoginPolicy& policy, QWidget* parent = nullptr);

    int tries() const { return tries_; }
    // The text typed last, whether right or wrong.
    const core::PasswordText& passwordText() const { return password_; }

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;
    void OnDestroy() override;

private:
    void Ok();

    QLineEdit* edit_ = nullptr;
    int tries_ = 0;
    core::PasswordText password_;
};

} // namespace kestrum::ui
