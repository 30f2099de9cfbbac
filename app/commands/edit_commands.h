// The key-management commands /edit and /editpro: the plain key list and the one with the folder tree,
// behind the menu form of the login gate.
#pragma once

#include "app/command_line/command_line_info.h"

namespace kestrum::app {

class CommandContext;

// The dialog's result; 0 when the gate ended the command, or when the key store is kept as it is because
// it could not be read (the user has been told; nothing the dialog changed could be saved).
int RunEdit(CommandContext& app, CKestrumCommandLineInfo& commandLine);
int RunEditPro(CommandContext& app, CKestrumCommandLineInfo& commandLine);

} // namespace kestrum::app
