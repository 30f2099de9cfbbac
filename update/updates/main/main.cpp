// KestrumUpdates: brings the installed system up to the version it carries. No window of its own; the
// exit code is 0 when the new version was installed, 1 otherwise.
#include <QApplication>
#include <cstdlib>
#include <memory>

#include "platform/folders.h"
#include "update/updates/main/system_update_host.h"
#include "update/updates/run_update.h"
#include "update/updates/update_messages.h"

int main(int /*argc*/, char** argv) {
    using namespace kestrum::update;
    // Qt only for the warning boxes; without a display they go to standard error.
    std::unique_ptr<QApplication> qt;
    if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) {
        int qtArgc = 1;
        qt = std::make_unique<QApplication>(qtArgc, argv);
    }
    SystemUpdateHost host;
    const UpdateSettings settings{kestrum::platform::PrivateTempFolder(), FindInstaller(),
                                  KESTRUM_PREVIOUS_PRODUCT_CODE};
    if (settings.tempFolder.empty()) {
        host.ShowWarning(kMsgInstallerNotRun, u"");
        return 1;
    }
    return RunUpdate(host, settings) == kUpdateDone ? 0 : 1;
}
