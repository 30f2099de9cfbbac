// Whether a command line's command can show a window, told from its switches alone (no path-list file is
// read or deleted), so that a run without a display knows before it starts whether it can work.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace kestrum::app {

// False for the runs that show no window: no command, an unknown switch, /regist, /unregist, /registp,
// and /addgrp or /addtgt with /silent paths (the installer's forms).
bool CommandShowsWindows(std::span<const std::u16string> arguments);

// Deletes the path lists handed over after "/file" (only those IsOwnPathListFile names), for a run that ends
// before its command would have read them.
void DiscardHandedOverLists(std::span<const std::u16string> arguments);

} // namespace kestrum::app
