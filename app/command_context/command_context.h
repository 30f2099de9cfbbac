// CommandContext: what one run of Kestrum lends its command handlers: the engines, the login
// controller, the key store's state and the flag that keeps the store from being saved. The
// application object is one; handlers see only this, so they do not depend on the application.
#pragma once

#include <cstdint>

#include "app/login_gate/login_gate.h"
#include "core/engine/lock_engine.h"
#include "core/engine/unlock_engine.h"
#include "core/groups/group_record.h"
#include "core/regroup/change_engine.h"
#include "ui/login/login_ctrl.h"

namespace kestrum::app {

// A handler's result when its command did not run (its gate ended it, or nothing was left to do); the
// program's exit status then says so. Apart from every result a handler gives for work it has done.
inline constexpr int kCommandDidNotRun = -1000;

class CommandContext {
public:
    // What LoginGate needs of this run: commandDone, GroupStoreState, the login controller, IsTargetAbsent.
    LoginGateContext GateContext();

    // Members that the command handlers read and write directly. The windows that the screen-saver
    // watch may end (the main window and the current dialog) are published by ui::ModalRunner::Run
    // through the role a handler gives its dialog, not kept here.
    core::GroupRecord workingRecord{}; // scratch record handed to ImportMemberKey
    int GroupStoreState = 0;           // core::GroupStoreState as DecryptGroupStore found the store
    core::CAesEnc lockEngine;
    core::CAesDec unlockEngine;
    core::CGroupConf changeGroupEngine;
    ui::CLoginCtrl loginControl;     // runs the login of a gated command
    int commandDone = 0;             // 1: the key store is not saved at the end of the run
    std::uint32_t sharedMessage = 0; // the number of "KestrumMsg"
};

} // namespace kestrum::app
