// The installer's commands: /regist registers the context-menu handler and writes the default settings,
// /unregist stops kestrum_target and removes the system's files, registry tree and handler, /registp
// stores Kestrum's folder for the handler. None of them logs in or shows a window.
#pragma once

#include <string>
#include <string_view>

#include "app/command_line/command_line_info.h"

namespace kestrum::app {

class CommandContext;

// Kestrum's own folder: the handler library is loaded from there by absolute path.
std::u16string ExtensionLibraryPath();

enum RegistrationResult : int {
    kRegistrationDone = 0,
    kRegistrationFailed = -1, // library or export missing, or the handler's own call failed
};

// DllRegisterServer of the handler library; only when it answers S_OK the Settings defaults (with
// StoreExePath before loginMode). Nothing is written otherwise.
int RegisterShellExtension();

// exePath in section Default: Kestrum's folder, without a trailing separator. 0, or 1 when it could not be
// written.
int StoreExePath();

// kestrum_target is asked to quit (and given a few seconds to), the data folder and
// HKCU\Software\Kestrum are removed, then DllUnregisterServer: kRegistrationDone only when it answers S_OK.
int UnregisterAll(CommandContext& app);

// ksttgt.gid, ignorelst.gid and kestrum.gid, then the whole data folder; only when the data folder is
// known, and never through a link. Failures are ignored.
void RemoveUserData();

// Dispatcher rows.
int RunRegist(CommandContext& app, CKestrumCommandLineInfo& commandLine);
int RunUnregist(CommandContext& app, CKestrumCommandLineInfo& commandLine);
int RunRegistP(CommandContext& app, CKestrumCommandLineInfo& commandLine);
// /addgrp: the member key registered behind the login gate. The silent form (the installer's run with its
// own default.tam) registers nothing and shows nothing.
int RunAddGroup(CommandContext& app, CKestrumCommandLineInfo& commandLine);

} // namespace kestrum::app
