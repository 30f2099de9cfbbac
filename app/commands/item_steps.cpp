#include "app/commands/item_steps.h"

#include <memory>

#include "app/command_context/command_context.h"
#include "app/commands/command_services.h"
#include "app/commands/path_kind.h"
#include "app/commands/usable_groups.h"
#include "app/key_list/group_change.h"
#include "app/login_gate/store_notice.h"
#include "app/run_outcome/run_outcome.h"
#include "app/settings/kestrum_config.h"
#include "core/engine/lock_item.h"
#include "core/engine/lock_worker.h"
#include "core/engine/unlock_item.h"
#include "core/format/locked_form.h"
#include "core/groups/group_table.h"
#include "core/keys/member_key_import.h"
#include "core/regroup/change_group.h"
#include "core/regroup/change_job_state.h"
#include "core/regroup/change_messages.h"
#include "core/regroup/find_current_group.h"
#include "core/settings/ignored_extension.h"
#include "platform/path.h"
#include "ui/modal_runner.h"
#include "ui/window_bus/window_message.h"

namespace kestrum::app {

namespace {

// A file name in the dialogs' 260-unit buffers.
constexpr std::size_t kMaxNameUnits = 259;

} // namespace

bool PassGate(CommandContext& app, LoginGateForm form) {
    LoginGateContext context = app.GateContext();
    ApplyTargetServices(context);
    return LoginGate(context, form) == kGateGoesOn;
}

std::optional<std::u16string> SingleItemPath(const CKestrumCommandLineInfo& commandLine) {
    const std::u16string& path = commandLine.pathText;
    if (path.find(u'\n') != std::u16string::npos || !FitsPathBuffer(path)) {
        ShowItemMessage(kStringBadItemPath, core::MB_ICONINFORMATION);
        return std::nullopt;
    }
    return path;
}

void RegisterMemberKey(const CommandContext& app, const std::u16string& path) {
    // A key registered into a table that will not be saved would be gone with this run.
    if (!GroupChangesWillBeSaved(app.commandDone)) {
        NoteCommandFailed();
        return;
    }
    core::ImportWorkRecord work;
    GroupChange change;
    const int imported = core::ImportMemberKey(CommandUi(), work, path);
    switch (imported) {
    case core::kImportRegistered:
        // Kept before it is announced: a run ended right after the message keeps the group.
        if (change.Save(nullptr)) {
            ShowItemMessage(kStringKeyRegistered, core::MB_ICONINFORMATION);
        }
        return;
    case core::kImportNoWorkPath:
        ShowItemMessage(kStringTamNameTooLong, core::MB_ICONWARNING);
        break;
    case core::kImportTableFull:
        ShowItemMessage(kStringTableFull, core::MB_ICONWARNING);
        break;
    case core::kImportWrongPassword:
        ShowItemMessage(kStringWrongKeyPassword, core::MB_ICONWARNING);
        break;
    default:
        // Cancelled, or already reported by the import.
        break;
    }
    if (imported != core::kImportCancelled) {
        NoteCommandFailed();
    }
}

void NoteItemOutcome(int engineResult) {
    // Every engine gives -69 for done with a report of converted names and -15 for the user's own stop.
    if (engineResult != core::kLockItemDone && engineResult != core::kLockNamesConverted &&
        engineResult != core::kLockItemOverwriteDeclined) {
        NoteCommandFailed();
    }
}

void ShowItemMessage(int id, unsigned icon) {
    CommandUi().Message(id, core::MB_OK | icon);
}

bool GroupCheck(core::CGroupConf& engine, const std::u16string& path) {
    // A locked file that is cut short or whose sizes disagree is broken, whatever group it was locked
    // with: saying that no group opens it would send the user looking for a key that cannot help.
    if (core::CheckLockedForm(path) == core::kLockedFormDamaged) {
        ShowItemMessage(kStringNotLockedFile, core::MB_ICONWARNING);
        return false;
    }
    const int found = core::FindCurrentGroup(engine, path);
    // The check needs the key no longer; a change finds it again itself.
    core::WipeKeyText(core::TheChangeJobState().currentKey);
    if (found == core::kCurrentGroupFound) {
        return true;
    }
    NoteCommandFailed();
    // Only leftovers of an earlier change could be there; the next change removes them as well.
    (void)core::DeleteChangeGroupFolder();
    core::ShowChangeGroupResult(CommandUi());
    return false;
}

bool GroupCheck(const std::u16string& path) {
    const auto engine = std::make_unique<core::CGroupConf>();
    return GroupCheck(*engine, path);
}

ChosenGroup::~ChosenGroup() {
    core::WipeKeyText(groupId);
}

bool ChooseGroupForLock(ChosenGroup& group, core::DialogRole role) {
    const int usable = CountUsableGroups();
    if (usable == 0) {
        NoteCommandFailed();
        ShowItemMessage(kStringNoValidGroups, core::MB_ICONINFORMATION);
        return false;
    }
    if (usable == 1) {
        core::SetKeyText(group.groupId, core::GroupIdText(core::TheGroupTable()[LastUsableGroupSlot()]));
        return true;
    }
    return SelectGroup(false, role, group.groupId) == core::IDOK;
}

bool ChooseGroupForChange(ChosenGroup& group) {
    if (CountUsableGroups() == 0) {
        NoteCommandFailed();
        ShowItemMessage(kStringNoValidGroups, core::MB_ICONINFORMATION);
        return false;
    }
    return SelectGroup(true, core::DialogRole::CurrentDialog, group.groupId) == core::IDOK;
}

int IsIgnoredExtension(std::u16string_view path) {
    // The settings dialog's reader, on a dialog that is never shown.
    CKestrumConfig config;
    config.ReadIgnoreList();
    return core::settings::IsIgnoredExtension(config.extensionList(), path);
}

bool SkipIgnoredItem(const std::u16string& path) {
    if (IsIgnoredExtension(path) != core::settings::kExtensionIgnored) {
        return false;
    }
    CommandUi().WarnIgnoredExtension(ItemFileName(path), core::DialogRole::CurrentDialog);
    return true;
}

std::u16string ItemFileName(std::u16string_view path) {
    return std::u16string(platform::FindFileName(path).substr(0, kMaxNameUnits));
}

void LockOneItem(const std::u16string& path, std::string_view groupId, int lockMode) {
    if (SkipIgnoredItem(path)) {
        return;
    }
    const int result = LockWithGroup(path, groupId, lockMode);
    NoteItemOutcome(result);
    if (result != core::kLockItemDone) {
        core::ShowLockResult(CommandUi());
    }
}

int LockWithGroup(const std::u16string& path, std::string_view groupId, int lockMode) {
    return core::LockItem(CommandUi(), CommandHost(), path, groupId, lockMode);
}

void UnlockOneItem(CommandContext& app, const std::u16string& path, int unlockMode) {
    const int result = core::UnlockItem(CommandUi(), CommandHost(), app.unlockEngine, path, unlockMode);
    NoteItemOutcome(result);
    if (result == core::kUnlockItemNotLocked) {
        ShowItemMessage(kStringNotLockedFile, core::MB_ICONWARNING);
    } else if (result != core::kUnlockItemDone) {
        core::ShowUnlockResult(CommandUi());
    }
}

void ChangeOneItem(const std::u16string& path, std::string_view groupId) {
    core::SetChangeGroupId(groupId);
    core::SetChangeGroupPath(path);
    // The change has shown its outcome, whatever it was.
    NoteItemOutcome(core::ChangeGroupOfFile(CommandUi(), CommandHost()));
}

BusyBracket::BusyBracket(const CommandContext& app) : app_(app) {
    BroadcastKestrumMsg(app_, static_cast<std::uint32_t>(ui::KestrumMsgCode::BusyOn));
}

BusyBracket::~BusyBracket() {
    BroadcastKestrumMsg(app_, static_cast<std::uint32_t>(ui::KestrumMsgCode::BusyOff));
}

void RequestQuit() {
    ui::ModalRunner::RequestQuit();
}

} // namespace kestrum::app
