// LoginGate: the prologue of every command that touches the groups. From Settings loginMode and the state
// of kestrum_target it decides whether Kestrum logs the user in itself or trusts the password that
// kestrum_target holds (KestrumMsg code 7), and it loads a key store of the current form once the user is
// let through. Every way in which it ends the command sets commandDone, so that nothing is saved.
#pragma once

#include <functional>
#include <optional>

namespace kestrum::ui {
class CLoginCtrl;
class TargetWindowLink;
} // namespace kestrum::ui

namespace kestrum::app {

enum class LoginGateForm {
    kItem,      // /decrypt, /unlock, /tempview, /chggrp, /drop, /encrypt
    kMenu,      // /send, /edit, /editpro, /skin
    kConf,      // /conf: the menu form, offering the typed password to kestrum_target in every-time mode
    kQueryOnly, // /dispfinfo: never an own login
    kAddGroup,  // /addgrp: the item form with the target test of the application object
};

// The gate's form for a command code of the command line; none for the commands without a gate.
std::optional<LoginGateForm> GateFormOfCommand(int code);

// What the gate uses of the application object. It is built by the caller for one call of the gate.
struct LoginGateContext {
    int& commandDone;           // set to 1 where nothing of this run may be saved
    const int& groupStoreState; // core::GroupStoreState as start-up found the store
    ui::CLoginCtrl& login;      // the application object's login controller
    // 1 when kestrum_target does not run, 0 when it runs (IsTargetAbsent); empty: the "KESTRUM_TARGET" probe.
    std::function<int()> isTargetAbsent = {};
    // kestrum_target's window; null: the window bus.
    ui::TargetWindowLink* target = nullptr;
};

enum LoginGateResult : int {
    kGateEndsCommand = 0, // the handler returns at once and shows nothing more
    kGateGoesOn = 1,      // the command runs (on an empty table when the store could not be read)
};

int LoginGate(LoginGateContext& context, LoginGateForm form);

// Settings loginMode; 1 is every-time mode, any other value (absent too) skip mode.
bool IsEveryTimeLoginMode();

} // namespace kestrum::app
