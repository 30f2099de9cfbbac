// The carry-over tool's command line: the commands "save" and "restore" and the mode "file", read with
// Kestrum's own tokenizer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/command_line/command_line_info.h"

namespace kestrum::update {

enum ToolCommand : int {
    kToolCommandNone = 0,
    kToolCommandSave = 1,
    kToolCommandRestore = 2,
    kToolCommandUnknown = 3, // a switch in neither table
};

enum ToolMode : int {
    kToolModeListFile = 0, // a plain parameter names a path-list file, read and kept
    kToolModePlain = 1,    // a plain parameter is kept in the list
};

class CKestrumCommandLineInfo : public app::CommandLineInfo {
public:
    void ParseParam(std::u16string_view param, bool isSwitch, bool isLast) override;
    bool NamesSwitch(std::u16string_view name) const override;

    int mode = kToolModePlain;
    int command = kToolCommandNone;
    // Nothing reads the plain parameters; they are kept as given.
    std::vector<std::u16string> parameters;
};

} // namespace kestrum::update
