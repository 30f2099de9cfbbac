// RunUpdate: the launcher's whole run. It unpacks the package and the settings tool into the temporary
// folder, saves the user's settings when a version of the product is installed, runs the installer,
// removes the previous version after a successful installation, and then restores the settings from its
// own copy. No copy of the user's settings or keys stays in the temporary folder.
#pragma once

#include <string>

#include "core/recovery/cut_short_update.h"
#include "update/updates/update_host.h"

namespace kestrum::update {

enum RunUpdateResult : int {
    kUpdateDone = 0,           // installed (the installer ended with 0 or 3010) and the settings carried over
    kUpdateFailed = -1,        // nothing was installed: unpacking, the save or the installer's start failed
    kUpdateInstallFailed = -2, // the installer ran and failed or was cancelled
    kUpdateRestoreFailed = -3, // the settings were saved but could not be restored; the copy is kept aside
};

int RunUpdate(UpdateHost& host, const UpdateSettings& settings);

// The names the launcher uses in the temporary folder.
inline constexpr std::u16string_view kSetupZipName = u"SetupKestrum.zip";
inline constexpr std::u16string_view kSetupPackageName = u"SetupKestrum.msi";
inline constexpr std::u16string_view kToolZipName = u"KestrumUpdateTool.zip";
inline constexpr std::u16string_view kToolName = u"KestrumUpdateTool";
// The update folder and the launcher's copy of the saved settings in it, for the length of the run.
using core::kSavedSettingsName;
using core::kUpdateFolderName;
// Where the copy goes when the restore failed: Recovered/<time> settings in the program's data folder.
inline constexpr std::u16string_view kRecoveredFolderName = u"Recovered";
inline constexpr std::u16string_view kKeptSettingsSuffix = u" settings";

} // namespace kestrum::update
