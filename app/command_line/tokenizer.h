// Splitting a command-line text, or a program's argument vector, into parameters for a command-line
// object, and telling switches from paths.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/command_line/command_line_info.h"

namespace kestrum::app {

// A token is a switch when it starts with '/' and holds no other '/', unless it names none of the
// object's switches and an existing file or folder has its name: then it is a path. "/" alone is a switch.
bool IsSwitchToken(const CommandLineInfo& info, std::u16string_view token);

// Splits the text at separators (every unit up to U+0020); a token that starts with a double quote runs
// to the next double quote, with no escape. Each token goes to info.ParseParam in order.
void TokenizeCommandLine(CommandLineInfo& info, std::u16string_view text);

// The same for arguments already split by the starter (argv without the program name): each element is
// one token as it stands, with no quote removal.
void ParseArguments(CommandLineInfo& info, std::span<const std::u16string> arguments);

} // namespace kestrum::app
