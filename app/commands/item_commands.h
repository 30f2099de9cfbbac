// The handlers of the item commands, started by the verbs of locked files (/decrypt, /unlock, /tempview,
// /chggrp, /dispfinfo), the context menu (/encrypt) and the drop target (/drop), and the sub-flows of a
// drop. Each runs the login gate first, asks for a group where one is needed, runs the engines inside a
// busy bracket and ends with a quit request where the flow has shown its last dialog.
#pragma once

#include <string>

namespace kestrum::app {

class CommandContext;
class CKestrumCommandLineInfo;

// Handlers of the dispatcher's rows; 0 unless said otherwise.
// /decrypt: by Settings dblclk a temporary view (a locked folder is unlocked instead), an unlock, or a
// change of group.
int RunDecrypt(CommandContext& app, CKestrumCommandLineInfo& commandLine);
int RunUnlock(CommandContext& app, CKestrumCommandLineInfo& commandLine);
int RunTempView(CommandContext& app, CKestrumCommandLineInfo& commandLine);
int RunChangeGroup(CommandContext& app, CKestrumCommandLineInfo& commandLine);
// The file-information dialog's result; 0 when the gate ended the command or the path was refused.
int RunFileInfo(CommandContext& app, CKestrumCommandLineInfo& commandLine);
// Locks every path of the list that is not locked yet with one group.
int RunEncrypt(CommandContext& app, CKestrumCommandLineInfo& commandLine);
// The dropped items by ClassifyItems: one item, several plain, several locked, or mixed.
int RunDrop(CommandContext& app, CKestrumCommandLineInfo& commandLine);

// Drop sub-flows.
// One dropped path by its PathKind: a locked item by Settings dnd, a member key registered, a plain file
// or folder locked.
void HandleSingleItem(CommandContext& app, const std::u16string& path);
// Several plain items locked with one group.
void LockPlainItems(CommandContext& app, CKestrumCommandLineInfo& commandLine);
// Several locked items by Settings dnd: unlocked (after a question when dnd asks for a temporary view,
// which several items cannot have), or moved to another group.
void HandleLockedItems(CommandContext& app, CKestrumCommandLineInfo& commandLine);
// Locked and plain items together: the user chooses to lock the plain ones or unlock the locked ones.
void ChooseMixedAction(CommandContext& app, CKestrumCommandLineInfo& commandLine);
void LockPlainOfMixed(CommandContext& app, CKestrumCommandLineInfo& commandLine);
void UnlockLockedOfMixed(CommandContext& app, CKestrumCommandLineInfo& commandLine);

} // namespace kestrum::app
