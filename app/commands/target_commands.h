// The skin and about commands: /skin (the skin chooser, behind the menu form of the login gate),
// /addtgt (install a .tgt file; no gate) and /verinfo (the about box; no gate).
#pragma once

#include "app/command_line/command_line_info.h"

namespace kestrum::app {

class CommandContext;

// The dialog's result, or kCommandDidNotRun when the gate ended the command.
int ShowTargetChooser(CommandContext& app, CKestrumCommandLineInfo& commandLine);
// Always 0; the outcome is told in a message box unless the run is silent, and a failure fails the run (a
// silent run that finds the skin listed already is done).
int InstallTarget(CommandContext& app, CKestrumCommandLineInfo& commandLine);
int ShowAboutBox(CommandContext& app, CKestrumCommandLineInfo& commandLine);

} // namespace kestrum::app
