// The input of a run that no command can use, found before any login: an unknown switch or an item command
// without items ends the run with one line on stderr; items that do not exist are named in one message and
// left out, so that a missing file is never taken for a folder or for a file no group opens.
#pragma once

#include "app/command_line/command_line_info.h"

namespace kestrum::app {

inline constexpr int kStringItemsMissing = 422;

enum CommandInputResult : int {
    kInputUnusable = 0, // nothing to run: said on stderr or in the message
    kInputUsable = 1,   // the command runs on the items that exist
};

int CheckCommandInput(CKestrumCommandLineInfo& commandLine);

} // namespace kestrum::app
