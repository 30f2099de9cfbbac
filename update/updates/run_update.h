// RunUpdate: the launcher's whole run. It unpacks the package and the settings tool into the temporary
// folder, saves the user's settings when the previous version is installed, runs the installer, removes
// the previous version after a successful installation, and then restores the settings from its own copy.
#pragma once

#include <string>

#include "update/updates/update_host.h"

namespace kestrum::update {

enum RunUpdateResult : int {
    kUpdateDone = 0,           // installed (the installer ended with 0 or 3010)
    kUpdateFailed = -1,        // nothing was installed: unpacking, the save or the installer's start failed
    kUpdateInstallFailed = -2, // the installer ran and failed or was cancelled
};

int RunUpdate(UpdateHost& host, const UpdateSettings& settings);

// The names the launcher uses in the temporary folder.
inline constexpr std::u16string_view kUpdateFolderName = u"KestrumUpdates";
inline constexpr std::u16string_view kSetupZipName = u"SetupKestrum.zip";
inline constexpr std::u16string_view kSetupPackageName = u"SetupKestrum.msi";
inline constexpr std::u16string_view kToolZipName = u"KestrumUpdateTool.zip";
inline constexpr std::u16string_view kToolName = u"KestrumUpdateTool";
// The launcher's copy of the saved settings, inside the update folder, kept until a restore succeeded.
inline constexpr std::u16string_view kSavedSettingsName = u"SavedSettings";

} // namespace kestrum::update
