// The steps the item commands are made of: the login gate, the item path, the group check before a locked
// item is worked on, the group choices, locking, unlocking and regrouping one item, the ignore test, the
// busy bracket around engine work and the quit request that ends a run's dialogs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/login_gate/login_gate.h"
#include "app/select_gid/selected_group.h"
#include "core/engine/engine_ui.h"
#include "core/regroup/change_engine.h"

namespace kestrum::app {

class CommandContext;
class CKestrumCommandLineInfo;

// Strings of the item commands.
enum ItemCommandString : int {
    kStringNotLockedFile = 224, // "Invalid file.\nThe file might be broken."
    kStringNoValidGroups = 225, // "No valid groups"
    kStringBadItemPath = 226,   // "Failure in analyzing the file path."
    kStringKeyRegistered = 180, // "A new group is registered."
    kStringWrongKeyPassword = 185,
    kStringTableFull = 222,
    kStringTamNameTooLong = 293,
    kStringLockNameTooLong = 291,   // "Failure in locking.\nFile or Folder's name too long."
    kStringUnlockNameTooLong = 292, // "Failure in unlocking.\nFile or Folder's name too long."
    kStringUnknownGroup = 262,      // "unknown"
    kStringAlreadyLocked = 406,     // "This file is already locked by Kestrum 730."
};

// The gate of that form, with the services' kestrum_target; true when the command goes on.
bool PassGate(CommandContext& app, LoginGateForm form);

// The one path of a one-item command (pathText). Several paths, or a path too long for the path buffer,
// show message 226: nothing is worked on.
std::optional<std::u16string> SingleItemPath(const CKestrumCommandLineInfo& commandLine);

// ImportMemberKey of the .tam file, with the message of its result (180, 185, 222 or 293; the import
// reports the others itself). The key store is saved before the group is announced; a failure marks the
// run failed. Nothing is imported into a table that will not be saved.
void RegisterMemberKey(const CommandContext& app, const std::u16string& path);

// Marks the run failed unless the engine result is done (with or without converted names) or the user's
// own stop (an overwrite declined, a cancel).
void NoteItemOutcome(int engineResult);

// Message `id` with caption 158 and the icon, no owner.
void ShowItemMessage(int id, unsigned icon);

// FindCurrentGroup on the engine. Whatever keeps the item from being worked on (no group opens it, its
// group's date B has passed, no groups) is reported; false then.
bool GroupCheck(core::CGroupConf& engine, const std::u16string& path);
// The same with an engine made for this check.
bool GroupCheck(const std::u16string& path);

// A group chosen for one command; its ID is wiped when the choice goes.
struct ChosenGroup {
    ChosenGroup() = default;
    ~ChosenGroup();
    ChosenGroup(const ChosenGroup&) = delete;
    ChosenGroup& operator=(const ChosenGroup&) = delete;
    std::string_view id() const { return std::string_view(groupId.data()); }

    GroupIdBuffer groupId{};
};

// The group for a lock: none usable -> message 225, false; exactly one -> that one without a dialog;
// more -> CSelectGid in the role; false unless it ended with IDOK.
bool ChooseGroupForLock(ChosenGroup& group, core::DialogRole role);
// The new group of a change: message 225 when none is usable; else CSelectGid for a change, always.
bool ChooseGroupForChange(ChosenGroup& group);

// 1 the item's extension is on the ignore list, 0 it is not, -1 the list is empty or unreadable.
int IsIgnoredExtension(std::u16string_view path);
// An item on the ignore list gets the extension warning (the current dialog); true then: skip it.
bool SkipIgnoredItem(const std::u16string& path);
// The item's file name as the dialogs show it, at most 259 units.
std::u16string ItemFileName(std::u16string_view path);

// An item on the ignore list gets the extension warning and is skipped; any other is locked with the
// group, and a result other than 0 is reported.
void LockOneItem(const std::u16string& path, std::string_view groupId, int lockMode);
// LockItem alone; its result, not yet reported.
int LockWithGroup(const std::u16string& path, std::string_view groupId, int lockMode);
// UnlockItem with the application's unlock engine; -100 shows message 224, any other failure its report.
void UnlockOneItem(CommandContext& app, const std::u16string& path, int unlockMode);
// The locked item into the group; the change reports everything itself.
void ChangeOneItem(const std::u16string& path, std::string_view groupId);

// KestrumMsg BusyOn when made, BusyOff when gone: kestrum_target shows its busy animation between.
class BusyBracket {
public:
    explicit BusyBracket(const CommandContext& app);
    ~BusyBracket();
    BusyBracket(const BusyBracket&) = delete;
    BusyBracket& operator=(const BusyBracket&) = delete;

private:
    const CommandContext& app_;
};

// The end of a flow: every later dialog and message box of the run closes as soon as it opens.
void RequestQuit();

} // namespace kestrum::app
