#include "app/command_line/window_need.h"

#include "app/command_line/command_line_info.h"
#include "app/command_line/tokenizer.h"
#include "core/path_list/path_list_file.h"
#include "platform/file_ops.h"

namespace kestrum::app {

namespace {

// Parses like the run's own object, but takes a list file's name as a path instead of reading it: the
// list belongs to the run and is read (and deleted) only there.
class SwitchesOnly : public CKestrumCommandLineInfo {
public:
    std::vector<std::u16string> listFiles;

    void ParseParam(std::u16string_view param, bool isSwitch, bool isLast) override {
        if (!isSwitch && mode == kModeListFile) {
            pathList.emplace_back(param);
            listFiles.emplace_back(param);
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

void DiscardHandedOverLists(std::span<const std::u16string> arguments) {
    SwitchesOnly info;
    ParseArguments(info, arguments);
    for (const auto& path : info.listFiles) {
        if (core::IsOwnPathListFile(path)) {
            // Nothing else would remove it: the names of the user's files would stay in the folder.
            (void)platform::DeletePlainFile(path);
        }
    }
}

} // namespace kestrum::app
