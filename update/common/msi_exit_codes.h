// The installer's results as msiexec numbers them, and the one-byte process exit status that carries each
// of them, since a process here can end with 0 to 255 only.
#pragma once

namespace kestrum::update {

enum MsiResult : int {
    kMsiSuccess = 0,
    kMsiUserExit = 1602,       // the user declined the installation
    kMsiInstallFailure = 1603, // a fatal error: files, package contents, product record
    kMsiUnknownProduct = 1605, // /x of a product that is not installed
    kMsiAlreadyRunning = 1618, // another installation is in progress
    kMsiPackageOpenFailed = 1619,
    kMsiInvalidCommandLine = 1639,
    kMsiSuccessRebootRequired = 3010, // installed; a program still running needs a restart to use it
};

// The exit status for a result; results outside the table go out as kMsiInstallFailure's.
int ExitStatusForMsiResult(int result);
// The result that an exit status stands for; an unknown status is a fatal error (1603).
int MsiResultForExitStatus(int status);

} // namespace kestrum::update
