// The conf command: the settings dialog, behind the menu form of the login gate.
#pragma once

#include "app/command_line/command_line_info.h"

namespace kestrum::app {

class CommandContext;

// The dialog's result (nobody uses it), or 0 when the gate ended the command.
int RunConf(CommandContext& app, CKestrumCommandLineInfo& commandLine);

} // namespace kestrum::app
