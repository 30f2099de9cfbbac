// CLoginCtrl: the login of a command. RunLogin holds "KESTRUM_LOGIN" while its dialogs run: the login
// dialog, the last-try dialog after nine wrong entries, and after a tenth wrong entry the wipe and the
// password dialog. When no password is stored (or only a damaged one, and no key store) the password dialog
// opens, after the wipe only where no key store is found; a settings file that cannot be read ends the login
// with a message. The password that passed is kept for OfferTypedPassword.
#pragma once

#include <string_view>

#include "core/login/password_text.h"
#include "ui/login/login_policy.h"
#include "ui/login/login_result.h"

namespace kestrum::ui {

inline constexpr std::u16string_view kLoginMutexName = u"KESTRUM_LOGIN";
inline constexpr int kLoginLockFailedString = 442;

class TargetWindowLink;

class CLoginCtrl {
public:
    explicit CLoginCtrl(LoginPolicy policy = KestrumLoginPolicy());
    virtual ~CLoginCtrl();
    CLoginCtrl(const CLoginCtrl&) = delete;
    CLoginCtrl& operator=(const CLoginCtrl&) = delete;

    // RunLoginResult.
    int RunLogin();
    // The login dialog, and the last-try dialog when it ended with -1.
    int RunLoginDialog();
    // 0, -2, 2, or -9 when it ended without a button.
    int RunLastTryDialog();
    // 1 set, 2 cancelled, -9 otherwise. Opens where the previous login dialog was left.
    int RunPasswordDialog();

    enum OfferTypedPasswordResult : int {
        kNotOffered = 0, // no password passed in this controller's last login, or UpdPw not written
        kOffered = 1,    // UpdPw written and code 6 (AdoptUpdatedPassword) posted
    };
    // Offers the password of the last login (right or newly set) to kestrum_target.
    int OfferTypedPassword();

    int dialogLeft() const { return dialogLeft_; }
    int dialogTop() const { return dialogTop_; }
    int lastTryUsed() const { return lastTryUsed_; }
    // The password that the last RunLogin let through (result 0 or 1); empty after any other result.
    const core::PasswordText& acceptedPassword() const { return accepted_; }
    const LoginPolicy& policy() const { return policy_; }

private:
    TargetWindowLink& target() const;
    // A `pw` that holds no password text while no kestrum.gid is there: no entry could open anything.
    static bool StoredPasswordDamagedWithoutStore();
    // The password dialog where no valid password is stored; a store found there is kept for the new
    // password, or moved aside when that password does not open it.
    int RunFirstPasswordDialog();

    LoginPolicy policy_;
    int dialogLeft_ = -1;
    int dialogTop_ = -1;
    int lastTryUsed_ = 0;
    core::PasswordText accepted_;
};

} // namespace kestrum::ui
