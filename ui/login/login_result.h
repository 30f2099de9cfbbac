// The results of the login: what RunLogin gives its caller, and the two values that only occur inside
// the login dialogs.
#pragma once

namespace kestrum::ui {

enum RunLoginResult : int {
    kLoginPasswordRight = 0,
    kLoginNewPasswordSet = 1,
    kLoginCancelled = 2,
    kLoginAlreadyOpen = 9, // "KESTRUM_LOGIN" is held by another login; nothing was shown
    kLoginFailed = -9,     // no mutex, a dialog ended without its buttons (a quit), or no dialog could be made
};

enum LoginDialogResult : int {
    kLoginTriesUsedUp = -1,     // the first dialog after its ninth wrong entry
    kLastTryWrongPassword = -2, // the last-try dialog after a wrong entry
};

} // namespace kestrum::ui
