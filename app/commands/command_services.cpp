/*
 * Routes each item-command service through the ItemCommandServices set installed at the moment,
 * and falls back to the real dialog, progress host, group chooser, broadcast or target view for
 * each member left empty. A ScopedItemCommandServices object installs its set for its lifetime. It
 * then restores the set it found, so nested scopes unwind one by one. The lookup functions read
 * the same single pointer on every call, so a set installed mid-run takes effect at the next call.
 */
#include "app/commands/command_services.h"

#include <QString>

#include "app/application/dispatch_command.h"
#include "app/commands/flow_engine_ui.h"
#include "app/login_gate/login_gate.h"
#include "app/member_password/zezi_vuzu_zid.h"
#include "app/select_gid/select_gid.h"
#include "ui/engine_progress/engine_progress.h"
#include "ui/modal_runner.h"
#include "ui/temp_view/temp_view_dlg.h"

namespace kestrum::app {

namespace {

// The set in force, or null when none is installed; only the scoped installer's constructor and
// destructor write it.
const ItemCommandServices* installed = nullptr;

const ItemCommandServices& Installed() {
    // An all-empty set, so that with nothing installed every lookup finds null or empty members
    // and takes its real service.
    static const ItemCommandServices none;
    return installed != nullptr ? *installed : none;
}

} // namespace

// Remembers the set it replaces so that the destructor can put it back; scopes must therefore end
// in the reverse order of their making.
ScopedItemCommandServices::ScopedItemCommandServices(const ItemCommandServices& services) : previous_(installed) {
    installed = &services;
}

ScopedItemCommandServices::~ScopedItemCommandServices() {
    installed = previous_;
}

core::EngineUi& CommandUi() {
    if (Installed().ui != nullptr) {
        return *Installed().ui;
    }
    // Made on first use and kept for the rest of the run; its member-password prompt is
    // AskMemberPassword.
    static FlowEngineUi flowUi(
        [](int mode, core::PasswordBytes& password) { return AskMemberPassword(mode, password); });
    return flowUi;
}

core::ProgressHost& CommandHost() {
    if (Installed().host != nullptr) {
        return *Installed().host;
    }
    static ui::EngineProgressHost host;
    return host;
}

int SelectGroup(bool groupChange, core::DialogRole role, GroupIdBuffer& groupId) {
    if (Installed().selectGroup) {
        return Installed().selectGroup(groupChange, role, groupId);
    }
    return RunSelectGid(groupChange, role, groupId);
}

int RunTempViewDialog(const std::u16string& lockedPath, core::DialogRole role) {
    if (Installed().tempView) {
        return Installed().tempView(lockedPath, role);
    }
    // No tempView installed: the real dialog on the locked path, run modally in the caller's role.
    ui::CTempViewDlg dialog;
    dialog.setLockedPath(QString::fromStdU16String(lockedPath));
    return ui::ModalRunner::Run(dialog, role);
}

void BroadcastKestrumMsg(const CommandContext& app, std::uint32_t code) {
    if (Installed().broadcast) {
        Installed().broadcast(code);
        return;
    }
    PostKestrumMsg(app, code);
}

// Each target member replaces the context's own only when it is set, so a set may replace one and
// leave the other as the application gave it.
void ApplyTargetServices(LoginGateContext& context) {
    if (Installed().target != nullptr) {
        context.target = Installed().target;
    }
    if (Installed().isTargetAbsent) {
        context.isTargetAbsent = Installed().isTargetAbsent;
    }
}

} // namespace kestrum::app
