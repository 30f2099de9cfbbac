#include "app/command_line/window_need.h"

#include "app/command_line/command_line_info.h"
#include "app/command_line/tokenizer.h"

namespace kestrum::app {

namespace {

// Parses like the run's own object, but takes a list file's name as a path instead of reading it: the
// list belongs to the run and is read (and deleted) only there.
class SwitchesOnly : public CKestrumCommandLineInfo {
public:
    void ParseParam(std::u16string_view param, bool isSwitch, bool isLast) override {
        if (!isSwitch && mode == kModeListFile) {
            pathList.emplace_back(param);
            return;
        }
        CKestrumCommandLineInfo::ParseParam(param, isSwitch, isLast);
    }
};

} // namespace

bool CommandShowsWindows(std::span<const std::u16string> arguments) {
    SwitchesOnly info;
    ParseArguments(info, arguments);
    switch (info.command) {
    case kCommandNone:
    case kCommandUnknown:
    case kCommandRegist:
    case kCommandUnregist:
    case kCommandRegistP:
        return false;
    case kCommandAddGroup:
    case kCommandAddTarget:
        return info.silent == 0;
    default:
        return true;
    }
}

} // namespace kestrum::app
