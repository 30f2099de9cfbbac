#include "app/command_line/command_line_info.h"

#include <array>

#include "core/path_list/path_list_file.h"

namespace kestrum::app {

namespace {

struct SwitchEntry {
    std::u16string_view name;
    int value;
};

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

char16_t FoldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The tables hold ASCII only, so folding ASCII letters is all the case rule needs.
bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view name) {
    if (text.size() != name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (FoldAscii(text[i]) != name[i]) {
            return false;
        }
    }
    return true;
}

template <std::size_t N> const SwitchEntry* Find(const std::array<SwitchEntry, N>& table, std::u16string_view text) {
    for (const auto& entry : table) {
        if (EqualsIgnoringCase(text, entry.name)) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

void CKestrumCommandLineInfo::ParseParam(std::u16string_view param, bool isSwitch, bool /*isLast*/) {
    if (isSwitch) {
        ParseSwitch(param);
        return;
    }
    switch (mode) {
    case kModeListFile:
        core::ReadPathListFile(param, pathList);
        break;
    case kModeSilentPath:
        silent = 1;
        pathList.emplace_back(param);
        break;
    default:
        pathList.emplace_back(param);
        break;
    }
}

bool CKestrumCommandLineInfo::NamesSwitch(std::u16string_view name) const {
    return Find(kCommandSwitches, name) != nullptr || Find(kModeSwitches, name) != nullptr;
}

void CKestrumCommandLineInfo::ParseSwitch(std::u16string_view text) {
    // A mode holds only until the next switch of any kind.
    mode = kModePath;
    if (const auto* entry = Find(kCommandSwitches, text)) {
        command = entry->value;
        return;
    }
    if (const auto* entry = Find(kModeSwitches, text)) {
        mode = entry->value;
        return;
    }
    command = kCommandUnknown;
    unknownSwitch = u"/" + std::u16string(text);
}

void CKestrumCommandLineInfo::CollectPaths() {
    pathText.clear();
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
    for (const auto& entry : kCommandSwitches) {
        if (entry.value == command) {
            return u"/" + std::u16string(entry.name);
        }
    }
    return {};
}

} // namespace kestrum::app
