// Ckestrum_targetDlg's logic: the skin on show and its animation while Kestrum is busy, drops handed to
// Kestrum as a list, the menu commands, dragging the window, the screen-saver hide and the re-login that
// brings it back, the answers to every KestrumMsg code, and the position kept in Target\Position.
#pragma once

#include <QtGlobal>
#include <string>
#include <vector>

#include "app/screen_saver/screen_saver.h"
#include "core/login/password_text.h"
#include "core/skin/target_skin.h"
#include "droptarget/login/target_login_ctrl.h"
#include "droptarget/window/target_host.h"
#include "droptarget/window/target_settings.h"

namespace kestrum::target {

// Menu 129.
enum TargetMenuCommand : int {
    kMenuConf = 32776,
    kMenuEdit = 32777,
    kMenuSend = 32778,
    kMenuSkin = 32779,
    kMenuExit = 32780,
    kMenuVersionInfo = 32783,
    kMenuHelp = 57669,
};

// The strings of the drop target's own messages.
inline constexpr int kTargetIsOnString = 480;
inline constexpr int kAnotherLoginAtStartString = 481;
inline constexpr int kAnotherLoginAtReturnString = 482;

// A frame that asks for no time at all still stays this long, so the animation never spins.
inline constexpr int kShortestFrameMs = 10;
inline constexpr int kScreenSaverPollMs = 1000;
inline constexpr int kBusyProbeMs = 1000;
// A moved window's place is kept once it has stayed put this long, so that a drag writes it once.
inline constexpr int kPositionSaveDelayMs = 500;

struct TargetMenuState {
    bool kestrumCommands = true; // /conf, /edit, /send, /skin, /verinfo
    bool help = true;            // the exit command is always enabled
};

class TargetController {
public:
    // `programFolder` is the drop target's own folder, where Kestrum lies. Reads the settings and loads the
    // skin before the window shows.
    TargetController(TargetWindowHost& host, ProcessStarter& starter, app::ScreenSaverState& screenSaver,
                     TargetLogin& relogin, std::u16string programFolder);

    // Given the view of another PasswordText, which always fits.
    void SetHeldPassword(std::u16string_view password) { (void)heldPassword_.Assign(password); }

    // The window exists: move it to the saved position and show the first frame.
    void InitWindow();
    // The window goes: its position is kept, unless code 4 ended it (the registry tree is gone then).
    void OnDestroy();

    qint64 OnKestrumMsg(quint32 code);
    void OnDrop(const std::vector<std::u16string>& paths);
    void OnCommand(int command);
    void OnTimer(TargetTimer timer);
    void OnMousePress(ScreenPoint point);
    void OnMouseMove(ScreenPoint point);
    void OnMouseRelease();
    void OnTrayLeftClick();
    // A second start of the drop target asked this window to the front: as a tray click, it leads a hidden
    // window to the re-login.
    void OnBroughtToFront() { OnTrayLeftClick(); }
    // The window became the active window (true) or lost that (false).
    void OnActivation(bool active);
    // The window has moved, by a drag or by the window manager.
    void OnMoved();

    TargetMenuState MenuState(bool trayMenuOpen) const;

    // 1 Kestrum started; 0 refused (no folder, or a held password that is no longer the stored one) or
    // not started.
    int LaunchMainCommand(const std::vector<std::u16string>& arguments);
    // Kestrum in the drop target's own folder; empty when that folder is unknown.
    std::u16string MainProgramPath() const;
    // 1 replaced, 0 kept the skin on show (busy, or neither the file nor the built-in skin loads).
    int ReloadSkin(bool resize);

    const core::TargetSkin& skin() const { return skin_; }
    int frameIndex() const { return frameIndex_; }
    bool busy() const { return busy_; }
    bool hidden() const { return hidden_; }
    bool reloginPending() const { return reloginPending_; }
    std::u16string_view heldPassword() const { return heldPassword_.View(); }
    const TargetSettings& settings() const { return settings_; }

private:
    void StartAnimation();
    void StopAnimation();
    void NextFrame();
    int FrameDelay(int index) const;
    void HideForScreenSaver();
    // The screen-saver poll: hides the window while the screen saver runs; without a tray, through which
    // the user would bring it back, it comes back by itself once the screen saver has ended.
    void PollScreenSaver();
    // Brings a hidden window back: straight away in every-time mode, after a re-login otherwise.
    void ComeBack();
    // Takes the result of a re-login: true when the window may show again.
    bool AcceptRelogin(int result);
    void DrawSkinFrame();
    void SavePosition();

    TargetWindowHost& host_;
    ProcessStarter& starter_;
    app::ScreenSaverState& screenSaver_;
    TargetLogin& relogin_;
    std::u16string programFolder_;

    TargetSettings settings_;
    core::TargetSkin skin_;
    int frameIndex_ = 0;
    bool busy_ = false;
    bool hidden_ = false;
    bool reloginPending_ = false;
    bool dragging_ = false;
    bool quitByKestrum_ = false;
    ScreenPoint dragAnchor_;
    ScreenPoint keptCorner_; // where the window was when its place was last kept (or it was opened)
    core::PasswordText heldPassword_;
};

} // namespace kestrum::target
