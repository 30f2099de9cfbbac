/*
 * Maps installer results to one-byte exit statuses and back through one eight-entry table that
 * both directions scan from the start.
 */
#include "update/common/msi_exit_codes.h"

#include <array>
#include <utility>

namespace kestrum::update {

namespace {

constexpr std::array<std::pair<int, int>, 8> kStatusOfResult{{
    {kMsiSuccess, 0},
    {kMsiUserExit, 102},
    {kMsiInstallFailure, 103},
    {kMsiUnknownProduct, 105},
    {kMsiAlreadyRunning, 118},
    {kMsiPackageOpenFailed, 119},
    {kMsiInvalidCommandLine, 139},
    {kMsiSuccessRebootRequired, 210},
}};

} // namespace

int ExitStatusForMsiResult(int result) {
    for (auto [msi, status] : kStatusOfResult) {
        if (msi == result) {
            return status;
        }
    }
    // An unknown result such as 1234 recurses once with kMsiInstallFailure, which the table holds,
    // and so gives 103.
    return ExitStatusForMsiResult(kMsiInstallFailure);
}

int MsiResultForExitStatus(int status) {
    for (auto [msi, exitStatus] : kStatusOfResult) {
        if (exitStatus == status) {
            return msi;
        }
    }
    return kMsiInstallFailure;
}

} // namespace kestrum::update
