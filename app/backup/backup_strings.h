// Strings of the backup dialogs; their message boxes carry caption 299 "Making Backup Groups".
#pragma once

namespace kestrum::app {

enum BackupString : int {
    kStringBackupCaption = 299,
    kStringBackupSelectGroup = 164,      // "Select "Group""
    kStringBackupNameNotConverted = 296, // "Failure in creating member key."
    kStringBackupEmptyPassword = 307,    // "Invalid password."
    kStringBackupNotWritten = 308,       // "Filure in makking the backup file."
    kStringBackupWritten = 309,          // "Success."
    kStringBackupFilter = 310,           // "Kestrun Group Backup Files (*.kgt)|*.kgt||"
    kStringBackupLoaded = 311,           // "Success."
    kStringBackupNotLoaded = 312,        // "Failure in loading the backup file."
    kStringBackupWrongPassword = 313,    // "Wrong password. Please retry."
    kStringBackupPasswordNotKeyText = 460,
};

} // namespace kestrum::app
