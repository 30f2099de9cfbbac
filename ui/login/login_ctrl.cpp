#include "ui/login/login_ctrl.h"

#include <exception>
#include <memory>

#include "core/engine/engine_ui.h"
#include "core/groups/kept_store.h"
#include "core/login/login_password.h"
#include "platform/named_mutex.h"
#include "ui/login/login_ctrl_dlg.h"
#include "ui/login/login_last_one_dlg.h"
#include "ui/login/login_notices.h"
#include "ui/login/pswd_reset_dlg.h"
#include "ui/login/target_window_link.h"
#include "ui/login/wipe_key_store.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"

namespace kestrum::ui {

CLoginCtrl::CLoginCtrl(LoginPolicy policy) : policy_(std::move(policy)) {}

CLoginCtrl::~CLoginCtrl() = default;

TargetWindowLink& CLoginCtrl::target() const {
    return policy_.target != nullptr ? *policy_.target : DefaultTargetWindowLink();
}

int CLoginCtrl::RunLogin() {
    platform::NamedMutex mutex;
    const platform::MutexCreateResult created = mutex.Create(kLoginMutexName, true);
    if (created == platform::MutexCreateResult::kFailed) {
        // Without the lock two logins could count wrong passwords at once; the user is told why none opens.
        MessageBoxes::Show(kLoginLockFailedString, core::MB_OK | core::MB_ICONWARNING, policy_.messageCaption);
        return kLoginFailed;
    }
    if (created == platform::MutexCreateResult::kAlreadyExists) {
        return kLoginAlreadyOpen;
    }
    accepted_.Clear();
    int result = kLoginFailed;
    switch (core::HasLoginPassword()) {
    case core::kLoginPasswordPresent:
        if (StoredPasswordDamagedWithoutStore()) {
            // No password could ever be told right: nothing of the user's is lost by setting a new one.
            result = RunFirstPasswordDialog();
            break;
        }
        result = RunLoginDialog();
        if (result == kLastTryWrongPassword) {
            WipeKeyStore(policy_.wipeClearsGroupTable);
            MessageBoxes::Show(policy_.wipedMessage, core::MB_OK, policy_.messageCaption);
            result = RunPasswordDialog();
        }
        break;
    case core::kLoginPasswordUnreadable:
        // Whether a password is stored is unknown: nothing may be wiped or set as if none were.
        TellSettingsUnreadable(policy_.messageCaption);
        break;
    default:
        result = RunFirstPasswordDialog();
        break;
    }
    if (result != kLoginPasswordRight && result != kLoginNewPasswordSet) {
        accepted_.Clear();
    }
    // The close below lets go of it either way.
    (void)mutex.Release();
    mutex.Close();
    return result;
}

bool CLoginCtrl::StoredPasswordDamagedWithoutStore() {
    core::PasswordText stored;
    return core::ReadLoginPassword(stored) == core::kPasswordDamaged && core::GroupStoreFileIsAbsent();
}

int CLoginCtrl::RunFirstPasswordDialog() {
    // Settings lost or damaged do not cost the groups: a store found here is kept for the new password.
    if (!core::GroupStoreMayBePresent()) {
        WipeKeyStore(policy_.wipeClearsGroupTable);
        return RunPasswordDialog();
    }
    const int result = RunPasswordDialog();
    if (result == kLoginNewPasswordSet) {
        std::u16string aside;
        switch (core::KeepGroupStoreUnderNewPassword(aside)) {
        case core::kKeptStoreSetAside:
            TellStoreSetAside(aside, policy_.messageCaption);
            break;
        case core::kKeptStoreCopyInUse:
            TellStoreCopyInUse(aside, policy_.messageCaption);
            break;
        default:
            break;
        }
    }
    return result;
}

int CLoginCtrl::RunLoginDialog() {
    int result = kLoginFailed;
    {
        CLoginCtrlDlg dialog(policy_);
        ModalRunner::Run(dialog);
        result = dialog.loginResult();
        dialogLeft_ = dialog.left();
        dialogTop_ = dialog.top();
        if (result == kLoginPasswordRight) {
            // Copied from another PasswordText, so it always fits.
            (void)accepted_.Assign(dialog.passwordText().View());
        }
    }
    if (result == kLoginTriesUsedUp) {
        lastTryUsed_ = 1;
        return RunLastTryDialog();
    }
    return result;
}

int CLoginCtrl::RunLastTryDialog() {
    CLoginLastOneDlg dialog(policy_);
    dialog.setPosition(dialogLeft_, dialogTop_);
    ModalRunner::Run(dialog);
    dialogLeft_ = dialog.left();
    dialogTop_ = dialog.top();
    if (dialog.loginResult() == kLoginPasswordRight) {
        // Copied from another PasswordText, so it always fits.
        (void)accepted_.Assign(dialog.passwordText().View());
    }
    return dialog.loginResult();
}

int CLoginCtrl::RunPasswordDialog() {
    try {
        auto dialog = std::make_unique<CPswdResetDlg>(policy_);
        dialog->setPosition(dialogLeft_, dialogTop_);
        ModalRunner::Run(*dialog);
        const int result = dialog->loginResult();
        if (result == kLoginNewPasswordSet) {
            // Copied from another PasswordText, so it always fits.
            (void)accepted_.Assign(dialog->newPassword().View());
        }
        return result;
    } catch (const std::exception&) {
        return kLoginFailed;
    }
}

int CLoginCtrl::OfferTypedPassword() {
    // Only a password that passed is offered: a wrong entry must never reach UpdPw.
    if (accepted_.Empty() || core::WriteUpdatedPassword(accepted_.View()) != core::kPasswordWritten) {
        return kNotOffered;
    }
    target().Broadcast(KestrumMsgCode::AdoptUpdatedPassword);
    return kOffered;
}

} // namespace kestrum::ui
