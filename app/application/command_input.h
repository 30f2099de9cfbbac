// The input of a run that no command can use, found before any login: an unknown switch or an item command
// without items ends the run with one line on stderr; a list after "/file" that cannot be read and the
// items that do not exist are named in a message (the first kMaxNamedItems, then a count) and left out, so
// that a missing file is never taken for a folder or for a file no group opens. An item named twice is
// taken once.
#pragma once

#include <cstddef>

#include "app/command_line/command_line_info.h"

namespace kestrum::app {

inline constexpr int kStringItemsMissing = 422;
inline constexpr int kStringListUnread = 440;
inline constexpr int kStringMoreItems = 441;

inline constexpr std::size_t kMaxNamedItems = 10;
inline constexpr int kMaxShownNameUnits = 260;

enum CommandInputResult : int {
    kInputUnusable = 0, // nothing to run: said on stderr or in the message
    kInputUsable = 1,   // the command runs on the items that exist
};

int CheckCommandInput(CKestrumCommandLineInfo& commandLine);

} // namespace kestrum::app
