/*
 * Parses the arguments into a CKestrumCommandLineInfo, runs the chosen carry-over and maps its
 * result to the exit code: done gives kToolExitDone and any failure gives kToolExitStepFailed.
 */
#include "update/updatetool/main/kestrum_update_tool_app.h"

#include "app/command_line/tokenizer.h"
#include "update/updatetool/settings_carry_over.h"
#include "update/updatetool/tool_command_line.h"

namespace kestrum::update {

int CKestrumUpdateToolApp::InitInstance(std::span<const std::u16string> arguments) {
    CKestrumCommandLineInfo info;
    app::ParseArguments(info, arguments);
    int result = kCarryOverDone;
    switch (info.command) {
    case kToolCommandSave:
        result = SaveSettings();
        break;
    case kToolCommandRestore:
        result = RestoreSettings();
        break;
    // Having no command, or an unknown switch (which overwrites an earlier command), ends with
    // kToolExitNoCommand before anything is touched.
    default:
        return kToolExitNoCommand;
    }
    return result == kCarryOverDone ? kToolExitDone : kToolExitStepFailed;
}

} // namespace kestrum::update
