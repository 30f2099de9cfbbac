// What the item commands reach the user and the other programs through: the engine dialogs and message
// boxes, the engines' progress dialogs, the group choice, the temporary view, the broadcasts and
// kestrum_target as the login gate sees it. A run uses the real ones; tests put their own in place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/select_gid/selected_group.h"
#include "core/engine/engine_ui.h"
#include "core/engine/progress_host.h"

namespace kestrum::ui {
class TargetWindowLink;
}

namespace kestrum::app {

class CommandContext;
struct LoginGateContext;

// CSelectGid for a lock (groupChange false) or a change of group: IDOK with the chosen group's ID in
// groupId; any other result with groupId all zero.
using GroupChooser = std::function<int(bool groupChange, core::DialogRole role, GroupIdBuffer& groupId)>;
// CTempViewDlg on the locked file, run modally; its result.
using TempViewRunner = std::function<int(const std::u16string& lockedPath, core::DialogRole role)>;
// "KestrumMsg" with the code to every top-level window of every process.
using Broadcaster = std::function<void(std::uint32_t code)>;

// Every member left empty is the real one.
struct ItemCommandServices {
    core::EngineUi* ui = nullptr;
    core::ProgressHost* host = nullptr;
    GroupChooser selectGroup;
    TempViewRunner tempView;
    Broadcaster broadcast;
    ui::TargetWindowLink* target = nullptr;
    std::function<int()> isTargetAbsent; // IsTargetAbsent
};

// Puts the services in place for its lifetime; the ones before come back afterwards.
class ScopedItemCommandServices {
public:
    explicit ScopedItemCommandServices(const ItemCommandServices& services);
    ~ScopedItemCommandServices();
    ScopedItemCommandServices(const ScopedItemCommandServices&) = delete;
    ScopedItemCommandServices& operator=(const ScopedItemCommandServices&) = delete;

private:
    const ItemCommandServices* previous_;
};

// The services in use, each falling back to the real one.
core::EngineUi& CommandUi();
core::ProgressHost& CommandHost();
int SelectGroup(bool groupChange, core::DialogRole role, GroupIdBuffer& groupId);
int RunTempViewDialog(const std::u16string& lockedPath, core::DialogRole role);
void BroadcastKestrumMsg(const CommandContext& app, std::uint32_t code);
// The application object's gate context with the services' view of kestrum_target.
void ApplyTargetServices(LoginGateContext& context);

} // namespace kestrum::app
