// KestrumUpdateTool: "/save" before a reinstallation, "/restore" after it. No window, no message; the exit
// code tells the starter: 0 done, 1 a step failed (the work folder stays), 2 no command was given.
#include <string>
#include <vector>

#include "app/command_line/tokenizer.h"
#include "platform/text.h"
#include "update/updatetool/settings_carry_over.h"
#include "update/updatetool/tool_command_line.h"

namespace {

enum ToolExitCode : int {
    kExitDone = 0,
    kExitStepFailed = 1,
    kExitNoCommand = 2,
};

} // namespace

int main(int argc, char** argv) {
    using namespace kestrum::update;
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(kestrum::platform::FromUtf8(argv[i]));
    }
    CKestrumCommandLineInfo info;
    kestrum::app::ParseArguments(info, arguments);
    int result = 0;
    switch (info.command) {
    case kToolCommandSave:
        result = SaveSettings();
        break;
    case kToolCommandRestore:
        result = RestoreSettings();
        break;
    default:
        return kExitNoCommand;
    }
    return result == kCarryOverDone ? kExitDone : kExitStepFailed;
}
