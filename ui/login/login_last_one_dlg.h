// CLoginLastOneDlg: the tenth and last try, with the warning that a wrong password deletes every group and
// the login password. Right: 0; wrong: -2; Cancel: 2.
#pragma once

#include "core/login/password_text.h"
#include "ui/login/login_dialog_base.h"

class QLineEdit;

namespace kestrum::ui {

class CLoginLastOneDlg : public LoginDialogBase {
    Q_OBJECT

public:
    explicit CLoginLastOneDlg(const LoginPolicy& policy, QWidget* parent = nullptr);

    const core::PasswordText& passwordText() const { return password_; }

protected:
    bool InitDialog() override;
    void OnCommand(int id) override;
    void OnDestroy() override;

private:
    QLineEdit* edit_ = nullptr;
    core::PasswordText password_;
};

} // namespace kestrum::ui
