#include "update/updates/main/kestrum_updates_app.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <system_error>

#include "platform/folders.h"
#include "ui/message_boxes.h"
#include "ui/product_icon.h"
#include "ui/qt_platform_choice.h"
#include "update/updates/main/system_update_host.h"
#include "update/updates/run_update.h"
#include "update/updates/update_messages.h"

namespace kestrum::update {

CKestrumUpdatesApp::CKestrumUpdatesApp(char** argv) {
    ui::ChooseFallbackPlatform();
    // Qt sees only the program name.
    qt_ = std::make_unique<QApplication>(qtArgc_, argv);
    ui::UseProductIcon();
    // Offscreen nobody could answer a box: each becomes a line on standard error.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        ui::MessageBoxes::SetStandardErrorOnly(true);
    }
}

CKestrumUpdatesApp::~CKestrumUpdatesApp() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

int CKestrumUpdatesApp::InitInstance() {
    SystemUpdateHost host;
    // On disk: the copy of the settings must survive a power cut or a logout in the middle of the update.
    const UpdateSettings settings{platform::DiskTempFolder(), FindInstaller(), KESTRUM_PREVIOUS_PRODUCT_CODE,
                                  KESTRUM_PRODUCT_CODE};
    if (settings.tempFolder.empty()) {
        host.ShowWarning(kMsgInstallerNotRun, u"");
        return kUpdatesExitFailed;
    }
    int result = kUpdateFailed;
    QEventLoop waiting;
    try {
        worker_ = std::thread([&] {
            result = RunUpdate(host, settings);
            QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        host.ShowWarning(kMsgInstallerNotRun, u"");
        return kUpdatesExitFailed;
    }
    // Serves the worker's boxes until it has ended.
    waiting.exec();
    worker_.join();
    switch (result) {
    case kUpdateDone:
        return kUpdatesExitDone;
    case kUpdateRestoreFailed:
        return kUpdatesExitNotRestored;
    default:
        return kUpdatesExitFailed;
    }
}

} // namespace kestrum::update
