// /drop: the items dropped on kestrum_target, one or several, locked, plain or both.
#include "app/command_context/command_context.h"
#include "app/commands/command_services.h"
#include "app/commands/item_commands.h"
#include "app/commands/item_steps.h"
#include "app/commands/path_kind.h"
#include "app/commands/usable_groups.h"
#include "core/engine/lock_item.h"
#include "core/settings/settings_values.h"

namespace kestrum::app {

namespace {

namespace settings = core::settings;

// One locked item, after its group check: Settings dnd picks the action. A temporary view is only
// for a locked file, so with a locked folder the temp-view setting becomes an unlock, like the
// unlock setting itself. Any other value asks for a new group and moves the item into it.
void HandleSingleLockedItem(CommandContext& app, const std::u16string& path, int kind) {
    if (!GroupCheck(app.changeGroupEngine, path)) {
        return;
    }
    const int action = settings::Dnd();
    if (action == settings::kActionTempView && kind == kPathLockedFile) {
        RunTempViewDialog(path, core::DialogRole::CurrentDialog);
    } else if (action == settings::kActionTempView || action == settings::kActionUnlock) {
        BusyBracket busy(app);
        UnlockOneItem(app, path, settings::UnlockMode());
    } else {
        ChosenGroup group;
        if (ChooseGroupForChange(group)) {
            BusyBracket busy(app);
            ChangeOneItem(path, group.id());
        }
    }
}

// Plain file or folder: no usable group, or an ignored extension, stops here without a quit
// request. Past those, the quit is requested whether or not a group was chosen.
void HandleSinglePlainItem(CommandContext& app, const std::u16string& path) {
    const int usable = CountUsableGroups();
    if (usable == 0) {
        ShowItemMessage(kStringNoValidGroups, core::MB_ICONINFORMATION);
        return;
    }
    if (SkipIgnoredItem(path)) {
        return;
    }
    ChosenGroup group;
    if (ChooseGroupForLock(group, core::DialogRole::CurrentDialog)) {
        // The busy bracket closes before the result is reported, so kestrum_target leaves its busy
        // state before the lock's report shows.
        int result = core::kLockItemDone;
        {
            BusyBracket busy(app);
            result = LockWithGroup(path, group.id(), settings::LockMode());
        }
        NoteItemOutcome(result);
        if (result != core::kLockItemDone) {
            core::ShowLockResult(CommandUi());
        }
    }
    RequestQuit();
}

// Unlocks the locked items of the list in order, each after a group check of its own.
void UnlockListedItems(CommandContext& app, const CKestrumCommandLineInfo& commandLine) {
    const int unlockMode = settings::UnlockMode();
    BusyBracket busy(app);
    for (const std::u16string& path : commandLine.pathList) {
        // Paths that are not locked are passed over silently, which lets the mixed-drop flow hand
        // over the whole list.
        if (!CountsAsLocked(path)) {
            continue;
        }
        if (!FitsPathBuffer(path)) {
            ShowItemMessage(kStringUnlockNameTooLong, core::MB_ICONWARNING);
            continue;
        }
        // The one-argument GroupCheck makes a fresh engine for each item, unlike the single-item
        // and change flows, which use the application's change engine.
        if (GroupCheck(path)) {
            UnlockOneItem(app, path, unlockMode);
        }
    }
}

void ChangeListedItems(CommandContext& app, const CKestrumCommandLineInfo& commandLine) {
    if (CountUsableGroups() == 0) {
        ShowItemMessage(kStringNoValidGroups, core::MB_ICONINFORMATION);
        return;
    }
    ChosenGroup group;
    // One group for the whole list, asked for through the change chooser even when only one group
    // is usable; a cancel works on no item but still requests the quit.
    if (SelectGroup(true, core::DialogRole::CurrentDialog, group.groupId) == core::IDOK) {
        BusyBracket busy(app);
        for (const std::u16string& path : commandLine.pathList) {
            if (!FitsPathBuffer(path)) {
                ShowItemMessage(kStringUnlockNameTooLong, core::MB_ICONWARNING);
                continue;
            }
            if (GroupCheck(app.changeGroupEngine, path)) {
                ChangeOneItem(path, group.id());
            }
        }
    }
    RequestQuit();
}

} // namespace

// Once the gate is passed the command returns 0 for every class; failures are recorded through
// NoteCommandFailed inside the flows instead.
int RunDrop(CommandContext& app, CKestrumCommandLineInfo& commandLine) {
    if (!PassGate(app, LoginGateForm::kItem)) {
        return kCommandDidNotRun;
    }
    switch (ClassifyItems(commandLine)) {
    case kOneItem:
        HandleSingleItem(app, commandLine.pathText);
        break;
    case kAllPlain:
        LockPlainItems(app, commandLine);
        break;
    case kAllLocked:
        HandleLockedItems(app, commandLine);
        break;
    case kMixedItems:
        ChooseMixedAction(app, commandLine);
        break;
    default:
        break;
    }
    return 0;
}

void HandleSingleItem(CommandContext& app, const std::u16string& path) {
    // The length check comes before PathKind, so an over-long path is refused with message 226
    // without being classified.
    if (!FitsPathBuffer(path)) {
        ShowItemMessage(kStringBadItemPath, core::MB_ICONINFORMATION);
        return;
    }
    const int kind = PathKind(path);
    switch (kind) {
    case kPathLockedFile:
    case kPathLockedFolder:
        HandleSingleLockedItem(app, path, kind);
        break;
    // A member key file is imported as a group rather than locked.
    case kPathMemberKey:
        RegisterMemberKey(app, path);
        break;
    case kPathOtherFile:
    case kPathFolder:
        HandleSinglePlainItem(app, path);
        break;
    default:
        ShowItemMessage(kStringBadItemPath, core::MB_ICONINFORMATION);
        break;
    }
}

void HandleLockedItems(CommandContext& app, CKestrumCommandLineInfo& commandLine) {
    const int action = settings::Dnd();
    // With dnd set to temp view and three locked files, the user is asked once; IDOK unlocks all
    // three in list order, and any other answer returns with nothing unlocked and no quit request.
    if (action == settings::kActionTempView || action == settings::kActionUnlock) {
        // Several items cannot share one temporary view: offer to unlock them instead.
        if (action == settings::kActionTempView && CommandUi().ConfirmUnlockInstead() != core::IDOK) {
            return;
        }
        UnlockListedItems(app, commandLine);
        RequestQuit();
        return;
    }
    // Any other dnd value moves every item to one new group; ChangeListedItems requests the quit
    // itself.
    ChangeListedItems(app, commandLine);
}

void ChooseMixedAction(CommandContext& app, CKestrumCommandLineInfo& commandLine) {
    // Lock or unlock as the user chose; any other answer works on nothing, and the quit is
    // requested either way.
    switch (CommandUi().ChooseMixedAction(core::DialogRole::CurrentDialog)) {
    case core::kMixedLock:
        LockPlainOfMixed(app, commandLine);
        break;
    case core::kMixedUnlock:
        UnlockLockedOfMixed(app, commandLine);
        break;
    default:
        break;
    }
    RequestQuit();
}

void UnlockLockedOfMixed(CommandContext& app, CKestrumCommandLineInfo& commandLine) {
    // Handing over the whole list is enough: UnlockListedItems skips every path that is not
    // locked.
    UnlockListedItems(app, commandLine);
}

} // namespace kestrum::app
