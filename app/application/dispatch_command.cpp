/*
 * Runs one command through a table of rows: DispatchCommand picks the row for the code, calls its
 * handler with the run's context and parsed command line, then applies the row's after-effects. A
 * row with done set marks commandDone, and a row with busyOffAfter broadcasts BusyOff over the
 * registered shared message through PostKestrumMsg. CommandTable exposes the same rows read-only.
 */
#include "app/application/dispatch_command.h"

#include <array>

#include "app/command_context/command_context.h"
#include "app/commands/conf_command.h"
#include "app/commands/edit_commands.h"
#include "app/commands/item_commands.h"
#include "app/commands/registration_commands.h"
#include "app/commands/send_command.h"
#include "app/commands/target_commands.h"
#include "core/engine/engine_ui.h"
#include "ui/window_bus/window_bus.h"
#include "ui/window_bus/window_message.h"

namespace kestrum::app {

namespace {

// The lookup indexes this array by code instead of searching it, so each row must sit at the
// position of its own code; adding a command means growing the size and keeping that order.
constexpr std::array<CommandRow, 20> kCommandTable{{
    {kCommandNone, nullptr, true, false},
    {kCommandDrop, RunDrop, false, true},
    {kCommandSend, RunSend, false, false},
    {kCommandEdit, RunEdit, false, false},
    {kCommandSkin, ShowTargetChooser, false, false},
    {kCommandConf, RunConf, false, false},
    {kCommandEncrypt, RunEncrypt, false, true},
    {kCommandDecrypt, RunDecrypt, false, false},
    {kCommandRegist, RunRegist, true, false},
    {kCommandUnregist, RunUnregist, true, false},
    {kCommandAddGroup, RunAddGroup, false, false},
    {kCommandAddTarget, InstallTarget, true, false},
    {kCommandRegistP, RunRegistP, true, false},
    {kCommandDispFileInfo, RunFileInfo, true, false},
    {kCommandUnlock, RunUnlock, false, true},
    {kCommandTempView, RunTempView, false, false},
    {kCommandChangeGroup, RunChangeGroup, false, true},
    {kCommandVersionInfo, ShowAboutBox, true, false},
    {kCommandEditPro, RunEditPro, false, false},
    {kCommandUnknown, nullptr, true, false},
}};

} // namespace

std::span<const CommandRow> CommandTable() {
    return kCommandTable;
}

int DispatchCommand(CommandContext& app, CKestrumCommandLineInfo& commandLine, int code) {
    // A negative code or one of 20 or more takes the kCommandUnknown row; code 25, for example,
    // runs no handler, returns 0 and sets commandDone.
    const bool known = code >= 0 && static_cast<std::size_t>(code) < kCommandTable.size();
    const CommandRow& row =
        kCommandTable[known ? static_cast<std::size_t>(code) : static_cast<std::size_t>(kCommandUnknown)];
    // The rows of kCommandNone and kCommandUnknown have no handler and yield 0.
    const int result = row.handler != nullptr ? row.handler(app, commandLine) : 0;
    if (row.done) {
        app.commandDone = 1;
    }
    // Sent whatever the handler returned, so a handler that stopped early still clears the busy
    // state.
    if (row.busyOffAfter) {
        PostKestrumMsg(app, static_cast<std::uint32_t>(ui::KestrumMsgCode::BusyOff));
    }
    return result;
}

void PostKestrumMsg(const CommandContext& app, std::uint32_t code) {
    ui::BroadcastWindowMessage(app.sharedMessage, code);
}

} // namespace kestrum::app
