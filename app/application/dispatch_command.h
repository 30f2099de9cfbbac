// The command dispatcher: one row per command code of the command line, with the handler and what the
// dispatcher does after it (set commandDone so that the key store is not saved; tell kestrum_target
// that the busy state is over).
#pragma once

#include <cstdint>
#include <span>

#include "app/command_line/command_line_info.h"

namespace kestrum::app {

class CommandContext;

// A handler gets what the run lends it (engines, commandDone, GroupStoreState, sharedMessage) and the
// parsed command line (paths, mode, silent) and returns its result.
using CommandHandler = int (*)(CommandContext& app, CKestrumCommandLineInfo& commandLine);

struct CommandRow {
    int code;
    CommandHandler handler; // null: the code has no handler (no command switch, an unknown switch)
    bool done;              // set commandDone after the handler
    bool busyOffAfter;      // broadcast KestrumMsg BusyOff after the handler, also when it ended early
};

// Rows for the codes 0 to 19, in code order.
std::span<const CommandRow> CommandTable();

// Runs the row of `code` (a code outside the table is taken as an unknown switch); the handler's
// result, 0 without a handler.
int DispatchCommand(CommandContext& app, CKestrumCommandLineInfo& commandLine, int code);

// Broadcasts "KestrumMsg" with `code` to every top-level window of every process.
void PostKestrumMsg(const CommandContext& app, std::uint32_t code);

} // namespace kestrum::app
