// The launcher's real host: the embedded archives, the installer's product database, child programs run
// to their end, and warning boxes on the desktop (on standard error where there is none).
#pragma once

#include "update/updates/update_host.h"

namespace kestrum::update {

class SystemUpdateHost : public UpdateHost {
public:
    std::span<const std::uint8_t> ZipResource(int id) override;
    int QueryProductState(std::u16string_view productCode) override;
    ProgramRun Run(const std::vector<std::u16string>& argv) override;
    // Called on the worker thread: the box is shown by the application's thread, which waits for it.
    void ShowWarning(int stringId, const std::u16string& argument) override;
};

// The installer of this user's installation, else the one of the build tree the launcher was made in;
// only one that no other user can change (see TrustedProgramPath). Empty when there is none, so that
// starting it fails and says so.
std::u16string FindInstaller();

} // namespace kestrum::update
