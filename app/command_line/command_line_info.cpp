/*
 * Turns the tokenizer's parameters into a run's command, mode and paths. Each switch resets the
 * mode, then sets either the command code or a new mode, so the last command switch wins. A plain
 * parameter is read as a path-list file, a silent path or a plain path, depending on the mode at
 * that moment. Example: "/file a b /drop c" reads a and b as lists and takes c as a path.
 */
#include "app/command_line/command_line_info.h"

#include <array>

#include "app/command_line/switch_table.h"
#include "core/path_list/path_list_file.h"

namespace kestrum::app {

namespace {

// Searched in this order; "conf" stands before "skin" although its code is higher.
constexpr std::array<SwitchEntry, 18> kCommandSwitches{{
    {u"drop", kCommandDrop},
    {u"send", kCommandSend},
    {u"edit", kCommandEdit},
    {u"conf", kCommandConf},
    {u"skin", kCommandSkin},
    {u"encrypt", kCommandEncrypt},
    {u"decrypt", kCommandDecrypt},
    {u"regist", kCommandRegist},
    {u"unregist", kCommandUnregist},
    {u"addgrp", kCommandAddGroup},
    {u"addtgt", kCommandAddTarget},
    {u"registp", kCommandRegistP},
    {u"dispfinfo", kCommandDispFileInfo},
    {u"unlock", kCommandUnlock},
    {u"tempview", kCommandTempView},
    {u"chggrp", kCommandChangeGroup},
    {u"verinfo", kCommandVersionInfo},
    {u"editpro", kCommandEditPro},
}};

constexpr std::array<SwitchEntry, 2> kModeSwitches{{
    {u"file", kModeListFile},
    {u"silent", kModeSilentPath},
}};

} // namespace

void CKestrumCommandLineInfo::ParseParam(std::u16string_view param, bool isSwitch, bool /*isLast*/) {
    if (isSwitch) {
        ParseSwitch(param);
        return;
    }
    switch (mode) {
    case kModeListFile:
        // A list that cannot be read is kept by name for the user instead of ending the parse.
        if (core::ReadPathListFile(param, pathList) != core::kPathListRead) {
            unreadLists.emplace_back(param);
        }
        break;
    case kModeSilentPath:
        // Every path after /silent marks the run silent, but a /silent with no path after it does
        // not.
        silent = 1;
        pathList.emplace_back(param);
        break;
    default:
        pathList.emplace_back(param);
        break;
    }
}

bool CKestrumCommandLineInfo::NamesSwitch(std::u16string_view name) const {
    return FindSwitch(kCommandSwitches, name) != nullptr || FindSwitch(kModeSwitches, name) != nullptr;
}

void CKestrumCommandLineInfo::ParseSwitch(std::u16string_view text) {
    // A mode holds only until the next switch of any kind.
    mode = kModePath;
    if (const auto* entry = FindSwitch(kCommandSwitches, text)) {
        command = entry->value;
        return;
    }
    if (const auto* entry = FindSwitch(kModeSwitches, text)) {
        mode = entry->value;
        return;
    }
    // An unknown switch overrides any command given before it, and a later known command overrides
    // it in turn.
    command = kCommandUnknown;
    unknownSwitch = u"/" + std::u16string(text);
}

void CKestrumCommandLineInfo::CollectPaths() {
    pathText.clear();
    // A single path stays bare. Two or more each get a line feed, so a and b give a, line feed, b,
    // line feed.
    if (pathList.size() == 1) {
        pathText = pathList.front();
        return;
    }
    for (const auto& path : pathList) {
        pathText += path;
        pathText += u'\n';
    }
}

std::u16string CommandArgument(int command) {
    // The 18 codes in the table are distinct, so the first match is the only one.
    for (const auto& entry : kCommandSwitches) {
        if (entry.value == command) {
            return u"/" + std::u16string(entry.name);
        }
    }
    return {};
}

} // namespace kestrum::app
