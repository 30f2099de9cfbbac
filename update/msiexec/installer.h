// kestrum-msiexec: per-user installation of a package under ~/.local and its removal by product code, with
// msiexec's results (update/common/msi_exit_codes.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrum::update {

// Where a product goes: programs in ~/.local/lib/kestrum, launchers in ~/.local/bin, desktop entries and
// MIME types below $XDG_DATA_HOME, the entries that start a program at sign-in in $XDG_CONFIG_HOME/autostart.
struct InstallLayout {
    std::u16string libFolder;
    std::u16string binFolder;
    std::u16string dataHome;
    std::u16string configHome;
};

InstallLayout UserInstallLayout();

struct InstallOptions {
    bool quiet = false;    // no progress lines
    bool askFirst = false; // ask on the terminal before installing; "no" gives kMsiUserExit
    // The AUTOSTART property: the package's sign-in entries are installed (1) or not (0). Unset: as an earlier
    // installation of the product left them, and yes for a first one; asked on the terminal with askFirst.
    std::optional<bool> autostart;
    // A program's action runs without a display and is stopped when it has not ended by then.
    int actionTimeoutMs = 60 * 1000;
};

int InstallPackage(const std::u16string& packagePath, const InstallOptions& options);
int UninstallProduct(std::u16string_view productCode, const InstallOptions& options);

} // namespace kestrum::update
