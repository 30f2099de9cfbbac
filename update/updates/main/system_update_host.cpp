/*
 * Backs each UpdateHost call with the system. Archives, product-state queries and program runs
 * pass straight through, while warnings are handed to the application's thread. FindInstaller
 * picks the installer path that InitInstance puts in the settings.
 */
#include "update/updates/main/system_update_host.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include "core/engine/engine_ui.h"
#include "ui/message_boxes.h"
#include "ui/string_table.h"
#include "update/common/program_trust.h"
#include "update/msiexec/installer.h"
#include "update/msiexec/product_database.h"
#include "update/updates/main/embedded_zips.h"
#include "update/updates/update_messages.h"

namespace kestrum::update {

std::span<const std::uint8_t> SystemUpdateHost::ZipResource(int id) {
    return EmbeddedZip(id);
}

int SystemUpdateHost::QueryProductState(std::u16string_view productCode) {
    return MsiQueryProductState(productCode);
}

ProgramRun SystemUpdateHost::Run(const std::vector<std::u16string>& argv) {
    return RunProgram(argv);
}

void SystemUpdateHost::ShowWarning(int stringId, const std::u16string& argument) {
    const auto show = [stringId, &argument] {
        QString text = ui::LoadString(stringId);
        if (text.contains(QStringLiteral("%1"))) {
            text = text.arg(QString::fromStdU16String(argument));
        }
        ui::MessageBoxes::ShowText(text, core::MB_OK | core::MB_ICONWARNING, ui::LoadString(kMsgCaption), nullptr);
    };
    // The application object lives as long as the run (CKestrumUpdatesApp).
    QCoreApplication* application = QCoreApplication::instance();
    // A blocking queued call from the object's own thread would wait on itself, so there the box
    // is shown directly, as InitInstance does before the worker starts.
    if (QThread::currentThread() == application->thread()) {
        show();
        return;
    }
    // The worker waits until the box is closed; the application's thread shows it from the event
    // loop InitInstance runs until the worker ends.
    QMetaObject::invokeMethod(application, show, Qt::BlockingQueuedConnection);
}

std::u16string FindInstaller() {
    for (const std::u16string& candidate :
         {UserInstallLayout().libFolder + u"/kestrum-msiexec", std::u16string(KESTRUM_BUILD_INSTALLER)}) {
        // The first candidate that TrustedProgramPath accepts wins, and its returned path, not the
        // candidate, is used.
        if (std::u16string trusted = TrustedProgramPath(candidate); !trusted.empty()) {
            return trusted;
        }
    }
    return {};
}

} // namespace kestrum::update
