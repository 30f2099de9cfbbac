// /encrypt and the drop sub-flows that lock several items.
#include <algorithm>

#include "app/command_context/command_context.h"
#include "app/commands/command_services.h"
#include "app/commands/item_commands.h"
#include "app/commands/item_steps.h"
#include "app/commands/path_kind.h"
#include "core/settings/settings_values.h"

namespace kestrum::app {

namespace {

// Locks the paths of the list that `take` accepts, in list order, with one group. False when the group
// choice ended the flow.
template <typename Take>
bool LockListedItems(CommandContext& app, const CKestrumCommandLineInfo& commandLine, Take take) {
    ChosenGroup group;
    if (!ChooseGroupForLock(group, core::DialogRole::CurrentDialog)) {
        return false;
    }
    const int lockMode = core::settings::LockMode();
    BusyBracket busy(app);
    for (const std::u16string& path : commandLine.pathList) {
        if (!take(path)) {
            continue;
        }
        if (!FitsPathBuffer(path)) {
            ShowItemMessage(kStringLockNameTooLong, core::MB_ICONWARNING);
            continue;
        }
        LockOneItem(path, group.id(), lockMode);
    }
    return true;
}

} // namespace

int RunEncrypt(CommandContext& app, CKestrumCommandLineInfo& commandLine) {
    if (!PassGate(app, LoginGateForm::kItem)) {
        return kCommandDidNotRun;
    }
    // What is locked already is left out without a word, unless nothing else is left: then no group is
    // asked for, and the user learns why nothing happens.
    const auto notLocked = [](const std::u16string& path) {
        const int kind = PathKind(path);
        return kind != kPathLockedFile && kind != kPathLockedFolder;
    };
    if (!commandLine.pathList.empty() &&
        std::none_of(commandLine.pathList.begin(), commandLine.pathList.end(), notLocked)) {
        ShowItemMessage(kStringAlreadyLocked, core::MB_ICONINFORMATION);
        return kCommandDidNotRun;
    }
    if (LockListedItems(app, commandLine, notLocked)) {
        RequestQuit();
    }
    return 0;
}

void LockPlainItems(CommandContext& app, CKestrumCommandLineInfo& commandLine) {
    if (LockListedItems(app, commandLine, [](const std::u16string&) { return true; })) {
        RequestQuit();
    }
}

void LockPlainOfMixed(CommandContext& app, CKestrumCommandLineInfo& commandLine) {
    LockListedItems(app, commandLine, [](const std::u16string& path) { return !CountsAsLocked(path); });
}

} // namespace kestrum::app
