/*
 * Fills the command-line record one token at a time. A switch is looked up first among the
 * commands, then among the modes. A plain parameter is either kept as given or, after /file, read
 * as a path-list file into the same list.
 */
#include "update/updatetool/tool_command_line.h"

#include <array>

#include "app/command_line/switch_table.h"
#include "core/path_list/path_list_file.h"

namespace kestrum::update {

namespace {

constexpr std::array<app::SwitchEntry, 2> kCommands{{{u"save", kToolCommandSave}, {u"restore", kToolCommandRestore}}};
constexpr std::array<app::SwitchEntry, 1> kModes{{{u"file", kToolModeListFile}}};

} // namespace

void CKestrumCommandLineInfo::ParseParam(std::u16string_view param, bool isSwitch, bool /*isLast*/) {
    if (isSwitch) {
        // Each switch resets the mode, so /file applies only to the plain parameters up to the
        // next switch; the last command switch wins, and an unknown one replaces any earlier
        // command.
        mode = kToolModePlain;
        if (const auto* entry = app::FindSwitch(kCommands, param)) {
            command = entry->value;
        } else if (const auto* modeEntry = app::FindSwitch(kModes, param)) {
            mode = modeEntry->value;
        } else {
            command = kToolCommandUnknown;
        }
        return;
    }
    if (mode == kToolModeListFile) {
        // Nothing uses what the list gives.
        (void)core::ReadPathListFile(param, parameters, core::PathListDisposal::kKeep);
        return;
    }
    parameters.emplace_back(param);
}

bool CKestrumCommandLineInfo::NamesSwitch(std::u16string_view name) const {
    return app::FindSwitch(kCommands, name) != nullptr || app::FindSwitch(kModes, name) != nullptr;
}

} // namespace kestrum::update
