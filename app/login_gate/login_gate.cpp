#include "app/login_gate/login_gate.h"

#include "app/login_gate/store_notice.h"

#include "core/engine/engine_ui.h"
#include "core/groups/group_store.h"
#include "platform/named_mutex.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "ui/login/login_ctrl.h"
#include "ui/login/login_notices.h"
#include "ui/login/target_window_link.h"
#include "ui/message_boxes.h"

namespace kestrum::app {

namespace {

constexpr int kEveryTimeLoginMode = 1;
constexpr int kDefaultLoginMode = 2;

bool TargetRuns(const LoginGateContext& context) {
    if (context.isTargetAbsent) {
        return context.isTargetAbsent() == 0;
    }
    return platform::NamedMutex::IsHeldElsewhere(u"KESTRUM_TARGET");
}

constexpr int kNeedsTargetString = 530;
constexpr int kLoginOpenElsewhereString = 532;

// Without readable settings neither the login mode nor the password can be told: the command ends with
// the file named rather than on a guess (kestrum_target would only answer that its password differs).
bool SettingsReadable() {
    std::uint32_t mode = 0;
    return platform::GetDwordValue(platform::ProfileSectionKey(u"Settings"), u"loginMode", mode) !=
           platform::RegistryResult::kFailure;
}

int EndCommand(LoginGateContext& context) {
    // The command did nothing, so there is nothing to save; after a wipe and a cancelled password dialog
    // a save could only fail (no password, no store key).
    context.commandDone = 1;
    return kGateEndsCommand;
}

bool OwnLogin(LoginGateContext& context) {
    const int result = context.login.RunLogin();
    if (result == ui::kLoginAlreadyOpen) {
        // The other login may be a window the user cannot see (the drop target's, hidden with its window):
        // without a word the command would seem to have been lost.
        ui::MessageBoxes::Show(kLoginOpenElsewhereString, core::MB_OK | core::MB_ICONINFORMATION,
                               context.login.policy().messageCaption);
    }
    return result == ui::kLoginPasswordRight || result == ui::kLoginNewPasswordSet;
}

// Asks kestrum_target whether the password it holds is the stored one. Only the answer 0 lets the command
// go on: a window that is gone, does not answer or answers late may not stand for a login. A gate that
// skipped its own login always asks, even when loginMode has changed to every-time meanwhile.
bool HeldPasswordAgrees(ui::TargetWindowLink& link, std::optional<ui::WindowRef> window, bool loginSkipped) {
    if (!loginSkipped && IsEveryTimeLoginMode()) {
        return true;
    }
    if (!window) {
        window = link.FindTargetWindow();
    }
    if (!window) {
        return true;
    }
    const ui::SendResult answer = link.SendToTarget(*window, ui::KestrumMsgCode::QueryHeldPassword);
    return answer.answered() && answer.answer != 1;
}

void LoadStore(LoginGateContext& context) {
    // A store that start-up could not read may open now: the login may just have set the password that the
    // settings had lost.
    if (context.groupStoreState != core::kStoreCurrent && context.groupStoreState != core::kStoreUnreadable) {
        return;
    }
    int state = core::kStoreMissing;
    if (core::DecryptGroupStore(state) == core::kStoreImageReady) {
        core::LoadGroupStore();
    } else if (state != core::kStoreMissing) {
        // Present but unreadable: the empty table must never be saved over it. A store that is gone (the
        // login wiped it) has nothing to protect, and what the command makes may be saved.
        context.commandDone = 1;
    }
    core::DeletePlainGroupStore();
}

} // namespace

std::optional<LoginGateForm> GateFormOfCommand(int code) {
    switch (code) {
    case 1:  // drop
    case 6:  // encrypt
    case 7:  // decrypt
    case 14: // unlock
    case 15: // tempview
    case 16: // chggrp
        return LoginGateForm::kItem;
    case 2:  // send
    case 3:  // edit
    case 4:  // skin
    case 18: // editpro
        return LoginGateForm::kMenu;
    case 5:
        return LoginGateForm::kConf;
    case 10:
        return LoginGateForm::kAddGroup;
    case 13:
        return LoginGateForm::kQueryOnly;
    default:
        return std::nullopt;
    }
}

bool IsEveryTimeLoginMode() {
    return platform::GetProfileInt(u"Settings", u"loginMode", kDefaultLoginMode) == kEveryTimeLoginMode;
}

int LoginGate(LoginGateContext& context, LoginGateForm form) {
    if (!SettingsReadable()) {
        ui::TellSettingsUnreadable(context.login.policy().messageCaption);
        return EndCommand(context);
    }
    ui::TargetWindowLink& link = context.target != nullptr ? *context.target : ui::DefaultTargetWindowLink();
    std::optional<ui::WindowRef> window;
    switch (form) {
    case LoginGateForm::kItem:
    case LoginGateForm::kAddGroup: {
        bool ownLogin = IsEveryTimeLoginMode();
        if (!ownLogin) {
            const bool runs = TargetRuns(context);
            if (runs) {
                window = link.FindTargetWindow();
            }
            ownLogin = !runs || !window || !link.IsTargetWindowVisible(*window);
        }
        if (ownLogin && !OwnLogin(context)) {
            return EndCommand(context);
        }
        if (!HeldPasswordAgrees(link, window, !ownLogin)) {
            return EndCommand(context);
        }
        break;
    }
    case LoginGateForm::kMenu:
    case LoginGateForm::kConf:
        if (IsEveryTimeLoginMode()) {
            if (!OwnLogin(context)) {
                return EndCommand(context);
            }
            if (form == LoginGateForm::kConf) {
                context.login.OfferTypedPassword();
            }
            break;
        }
        // Without its own login the command stands on kestrum_target's: its window must be there and shown.
        // The user is told, since nothing else would show why the command did nothing.
        if (TargetRuns(context)) {
            window = link.FindTargetWindow();
        }
        if (!window || !link.IsTargetWindowVisible(*window)) {
            ui::MessageBoxes::Show(kNeedsTargetString, core::MB_OK | core::MB_ICONINFORMATION);
            return EndCommand(context);
        }
        if (!HeldPasswordAgrees(link, window, true)) {
            return EndCommand(context);
        }
        break;
    case LoginGateForm::kQueryOnly:
        if (!HeldPasswordAgrees(link, std::nullopt, false)) {
            return EndCommand(context);
        }
        break;
    }
    LoadStore(context);
    // Said before the command's work starts, so that nobody spends effort on groups that will be dropped.
    GroupChangesWillBeSaved(context.commandDone);
    return kGateGoesOn;
}

} // namespace kestrum::app
