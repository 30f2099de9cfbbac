// The launcher's texts in the string tables.
#pragma once

namespace kestrum::update {

enum UpdateMessage : int {
    kMsgInstallerNotRun = 520,      // the installer could not be run
    kMsgCaption = 521,              // "Kestrum Updates"
    kMsgInstallerStartFailed = 522, // starting the installer failed, "( rc = %1 )"
    kMsgOldVersionNotRemoved = 523, // removing the previous version failed
    kMsgSettingsNotRestored = 524,  // the settings were not restored; a copy is kept in %1
    kMsgCutShortCarriedOver = 525,  // an earlier update was cut short; this one carries over what it saved
    kMsgCutShortKept = 526,         // an earlier update was cut short; its copy of the settings is kept in %1
};

} // namespace kestrum::update
