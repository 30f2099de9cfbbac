// The send command: the member-key dialog, behind the menu form of the login gate.
#pragma once

#include "app/command_line/command_line_info.h"

namespace kestrum::app {

class CommandContext;

// The dialog's result, or 0 when the gate ended the command.
int RunSend(CommandContext& app, CKestrumCommandLineInfo& commandLine);

} // namespace kestrum::app
