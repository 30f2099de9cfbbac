// What the three login dialogs share: the login result field (-9 until a button sets it), the screen
// position the user left the dialog at, taken whenever a button is pressed, and the policy they follow.
#pragma once

#include <QShowEvent>

#include "ui/kestrum_dialog.h"
#include "ui/login/login_policy.h"
#include "ui/login/login_result.h"

class QLabel;
class QLineEdit;

namespace kestrum::ui {

class LoginDialogBase : public KestrumDialog {
    Q_OBJECT

public:
    LoginDialogBase(const LoginPolicy& policy, int templateId, int widthDlu, int heightDlu, QWidget* parent);

    int loginResult() const { return loginResult_; }
    int left() const { return left_; }
    int top() const { return top_; }
    // Where the dialog opens; -1 for either keeps the centred position.
    void setPosition(int left, int top) {
        left_ = left;
        top_ = top;
    }

protected:
    const LoginPolicy& policy() const { return policy_; }
    void setLoginResult(int result) { loginResult_ = result; }
    // The window's position now, as the user left it.
    void RecordPosition();
    // Moves to left/top when both are set (the dialogs that follow another one).
    void MoveToPosition();
    QLabel* AddText(const LoginText& text, const QRect& dlu);
    void AddLoginButtons(int okString, const QRect& okDlu, const QRect& cancelDlu);
    enum class Entry { kRight, kWrong, kNotCounted };
    // Checks the typed password (core::CheckTypedPassword). An entry that may not count as a wrong one (the
    // stored password cannot be compared, or the right one could not be stored again) is told to the user
    // and the edit cleared.
    Entry CheckEntry(std::u16string_view typed, QLineEdit& edit);
    // Cancel, Escape and the close box.
    void Cancel();
    void showEvent(QShowEvent* event) override;

private:
    const LoginPolicy& policy_;
    int loginResult_ = kLoginFailed;
    int left_ = -1;
    int top_ = -1;
};

} // namespace kestrum::ui
