#include "droptarget/app/kestrum_target_app.h"

#include <QApplication>

#include "app/screen_saver/screen_saver.h"
#include "core/engine/engine_ui.h"
#include "core/login/password_text.h"
#include "core/recovery/startup_sweep.h"
#include "droptarget/login/target_login_ctrl.h"
#include "droptarget/window/target_controller.h"
#include "droptarget/window/target_settings.h"
#include "droptarget/window_qt/kestrum_target_dlg.h"
#include "platform/folders.h"
#include "ui/login/login_ctrl.h"
#include "ui/login/login_result.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"
#include "ui/quit_signals.h"
#include "ui/window_bus/window_bus.h"

namespace kestrum::target {

namespace {

constexpr int kMessageCaptionString = 214;
constexpr char16_t kKestrumMutexName[] = u"Kestrum730";

// What a killed run left in flight is finished or undone, under Kestrum's own mutex so that no Kestrum
// sweeps or works at the same moment; while one runs, it has swept at its own start. Recovered copies are
// left for Kestrum to announce.
void SweepInterruptedWork() {
    platform::NamedMutex kestrum;
    if (kestrum.Create(kKestrumMutexName, true) != platform::MutexCreateResult::kCreated) {
        return;
    }
    core::RunStartupSweep();
    // The mutex goes when it is closed, at the latest with the process.
    (void)kestrum.Release();
}

} // namespace

bool Ckestrum_targetApp::TakeInstance() {
    if (targetMutex_.Create(kTargetMutexName, true) != platform::MutexCreateResult::kAlreadyExists) {
        return true;
    }
    targetMutex_.Close();
    // The first one's start-up login is open: it comes to the front on its own once that ends. Only probed,
    // so that this start never blocks a login of Kestrum's starting at the same moment.
    if (platform::NamedMutex::IsHeldElsewhere(ui::kLoginMutexName)) {
        return false;
    }
    if (const auto window = ui::FindWindow({.className = ui::kTargetWindowClass})) {
        ui::BringWindowToFront(*window);
        return false;
    }
    ui::MessageBoxes::Show(kTargetIsOnString, core::MB_OK, kMessageCaptionString);
    return false;
}

void Ckestrum_targetApp::InitInstance() {
    ui::StartWindowBus();
    if (!TakeInstance()) {
        return;
    }
    SweepInterruptedWork();
    // A logout or a closed terminal ends the run as its own end does: the start-up login as a cancel,
    // the window as the menu's exit (its place saved), and the mutex released on the way out.
    const ui::QuitSignals loginSignals([] { ui::ModalRunner::RequestTermination(); });
    core::PasswordText held;
    if (ReadLoginMode() == kLoginAtStart) {
        CLoginCtrl startup;
        const int result = startup.RunLogin();
        if (result == ui::kLoginAlreadyOpen) {
            ui::MessageBoxes::Show(kAnotherLoginAtStartString, core::MB_OK, kMessageCaptionString);
            return;
        }
        if (result != ui::kLoginPasswordRight && result != ui::kLoginNewPasswordSet) {
            return;
        }
        // The login's accepted PasswordText, so it always fits.
        (void)held.Assign(startup.typedText());
    }

    Ckestrum_targetDlg window;
    DetachedProcessStarter starter;
    app::DesktopScreenSaver screenSaver;
    CLoginCtrl relogin;
    TargetController controller(window, starter, screenSaver, relogin, platform::ProgramFolder());
    controller.SetHeldPassword(held.View());
    held.Clear();
    window.Attach(controller);
    const ui::QuitSignals windowSignals([&window] { window.EndProgram(); });
    QApplication::exec();
}

int Ckestrum_targetApp::ExitInstance() {
    if (targetMutex_.owned()) {
        // The mutex goes when it is closed, at the latest with the process.
        (void)targetMutex_.Release();
    }
    targetMutex_.Close();
    return kTargetExitedNormally;
}

} // namespace kestrum::target
