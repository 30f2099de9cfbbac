/*
 * Drives the drop window from the host's events and Kestrum's messages, keeping its state in a few
 * flags. busy_ runs the skin animation and greys the Kestrum commands; hidden_ and reloginPending_
 * mark a window hidden for the screen saver or waiting for a re-login; dragging_ tracks a
 * left-button drag. Drops become a list file handed to Kestrum through LaunchMainCommand, which in
 * at-start login mode starts Kestrum only while the held password still verifies. Each timer id
 * comes back through OnTimer to one duty, and every effect on the desktop goes through
 * TargetWindowHost.
 */
#include "droptarget/window/target_controller.h"

#include "core/path_list/path_list_file.h"
#include "droptarget/login/held_password.h"
#include "droptarget/window/drop_list.h"
#include "platform/file_ops.h"
#include "platform/named_mutex.h"
#include "ui/login/login_ctrl.h"
#include "ui/login/login_result.h"
#include "ui/window_bus/window_message.h"

namespace kestrum::target {

namespace {

// The mutex probed by the busy timer: once no other process holds it, a busy state is ended.
constexpr std::u16string_view kKestrumMutexName = u"Kestrum730";
constexpr std::u16string_view kKestrumProgramName = u"kestrum";

ScreenPoint Corner(const ScreenRect& rect) {
    return {rect.left, rect.top};
}

// Kestrum's switch for a menu command; empty for the others.
std::u16string_view MenuCommandSwitch(int command) {
    switch (command) {
    case kMenuConf:
        return u"/conf";
    case kMenuEdit:
        return u"/edit";
    case kMenuSend:
        return u"/send";
    case kMenuSkin:
        return u"/skin";
    case kMenuVersionInfo:
        return u"/verinfo";
    default:
        return {};
    }
}

} // namespace

TargetController::TargetController(TargetWindowHost& host, ProcessStarter& starter, app::ScreenSaverState& screenSaver,
                                   TargetLogin& relogin, std::u16string programFolder)
    : host_(host), starter_(starter), screenSaver_(screenSaver), relogin_(relogin),
      programFolder_(std::move(programFolder)), settings_(ReadTargetSettings()) {
    // settings_ is already read here, so the skin path is known; nothing is drawn until
    // InitWindow.
    ReloadSkin(false);
}

void TargetController::InitWindow() {
    // A saved place is applied only when both coordinates are 0 or more; -1 in either leaves the
    // window where it opened.
    if (settings_.x >= 0 && settings_.y >= 0) {
        // A place on a screen that is no longer there is brought back onto the primary one.
        const ScreenRect saved{settings_.x, settings_.y, settings_.x + skin_.width, settings_.y + skin_.height};
        host_.MoveTo(OnSomeScreen(saved, host_.Screens()) ? ScreenPoint{settings_.x, settings_.y}
                                                          : ClampToScreen(saved, host_.PrimaryScreen()));
    }
    DrawSkinFrame();
    // Recorded after the move and the first draw, so OnMoved sees the move events this causes as
    // no new place.
    keptCorner_ = Corner(host_.WindowRect());
    // The watch runs whatever the window's state: an active window is told nothing else of the screen saver.
    host_.SetTimer(TargetTimer::kScreenSaverPoll, kScreenSaverPollMs);
}

void TargetController::OnDestroy() {
    // All four timers stop first, so none calls back into the controller after the window ends.
    host_.KillTimer(TargetTimer::kAnimation);
    host_.KillTimer(TargetTimer::kScreenSaverPoll);
    host_.KillTimer(TargetTimer::kBusyProbe);
    host_.KillTimer(TargetTimer::kPositionSave);
    // quitByKestrum_ is set only by QuitTarget, just before its EndProgram reaches here.
    if (!quitByKestrum_) {
        SavePosition();
    }
    heldPassword_.Clear();
}

void TargetController::SavePosition() {
    keptCorner_ = Corner(host_.WindowRect());
    WritePosition(keptCorner_.x, keptCorner_.y);
}

void TargetController::OnMoved() {
    // The desktop reports a move at every show too; only a new place needs keeping.
    if (Corner(host_.WindowRect()) != keptCorner_) {
        // SetTimer restarts a running timer, so the save waits until the window has rested
        // kPositionSaveDelayMs after its last move.
        host_.SetTimer(TargetTimer::kPositionSave, kPositionSaveDelayMs);
    }
}

void TargetController::DrawSkinFrame() {
    host_.DrawFrame(skin_, frameIndex_);
}

int TargetController::FrameDelay(int index) const {
    // An index outside the frames, or a frame asking for 0 ms, gets kShortestFrameMs; any other
    // value passes unchanged.
    if (index < 0 || index >= static_cast<int>(skin_.frames.size())) {
        return kShortestFrameMs;
    }
    const int delay = skin_.frames[index].displayTimeMs;
    return delay == 0 ? kShortestFrameMs : delay;
}

void TargetController::StartAnimation() {
    // A repeated BusyOn stops the running animation timer first; with a single frame it then stays
    // off.
    if (busy_) {
        host_.KillTimer(TargetTimer::kAnimation);
    }
    // A single-frame skin never animates, but busy_ and the probe still start, so the menus grey
    // and a vanished Kestrum is noticed.
    if (skin_.frames.size() > 1) {
        host_.SetTimer(TargetTimer::kAnimation, FrameDelay(frameIndex_));
    }
    busy_ = true;
    host_.SetTimer(TargetTimer::kBusyProbe, kBusyProbeMs);
    host_.MenuStateChanged();
}

void TargetController::StopAnimation() {
    host_.KillTimer(TargetTimer::kAnimation);
    host_.KillTimer(TargetTimer::kBusyProbe);
    // Back to frame 0 and redrawn, so an idle window shows the first frame.
    frameIndex_ = 0;
    busy_ = false;
    DrawSkinFrame();
    host_.MenuStateChanged();
}

void TargetController::NextFrame() {
    // The timer steps one frame at a time and is re-armed with the next frame's own delay: frames
    // of 100 and 0 ms alternate waits of 100 and 10 ms.
    host_.KillTimer(TargetTimer::kAnimation);
    ++frameIndex_;
    // Wraps after the last frame: with three frames the index runs 0, 1, 2, 0.
    if (frameIndex_ >= static_cast<int>(skin_.frames.size())) {
        frameIndex_ = 0;
    }
    if (skin_.frames.size() > 1) {
        DrawSkinFrame();
        host_.SetTimer(TargetTimer::kAnimation, FrameDelay(frameIndex_));
    }
}

int TargetController::ReloadSkin(bool resize) {
    // A reload asked while busy is dropped, not repeated when the busy state ends.
    if (busy_) {
        return 0;
    }
    core::TargetSkin loaded;
    const ScreenRect screen = host_.PrimaryScreen();
    // The built-in skin is used when no path is set, the file fails to load, or SkinFitsScreen
    // rejects it for the primary screen's size.
    if (settings_.skinPath.empty() || core::LoadSkinFile(loaded, settings_.skinPath) != core::kSkinLoaded ||
        !core::SkinFitsScreen(loaded, {screen.right - screen.left, screen.bottom - screen.top})) {
        if (core::LoadBuiltInSkin(loaded) != core::kSkinLoaded) {
            return 0;
        }
    }
    // skin_ changes only once some skin has loaded, so a total failure keeps the skin on show.
    skin_ = std::move(loaded);
    frameIndex_ = 0;
    // Only ReloadTarget passes true; at construction InitWindow draws instead.
    if (resize) {
        DrawSkinFrame();
    }
    return 1;
}

qint64 TargetController::OnKestrumMsg(quint32 code) {
    // A code outside the enum falls out of the switch and is answered 0.
    switch (static_cast<ui::KestrumMsgCode>(code)) {
    case ui::KestrumMsgCode::BusyOn:
        StartAnimation();
        return 0;
    case ui::KestrumMsgCode::BusyOff:
        StopAnimation();
        return 0;
    case ui::KestrumMsgCode::ReloadTarget:
        // Settings are re-read first, so a changed skin path takes effect in the reload.
        settings_ = ReadTargetSettings();
        ReloadSkin(true);
        return 0;
    case ui::KestrumMsgCode::QuitTarget:
        // Set before EndProgram, whose OnDestroy reads it to skip saving the position.
        quitByKestrum_ = true;
        host_.EndProgram();
        return 0;
    case ui::KestrumMsgCode::CommitNewPassword:
        CommitNewPassword(heldPassword_);
        return 0;
    case ui::KestrumMsgCode::AdoptUpdatedPassword:
        AdoptUpdatedPassword(heldPassword_);
        return 0;
    case ui::KestrumMsgCode::QueryHeldPassword:
        // The one code whose answer is not always 0.
        return QueryHeldPasswordAnswer(heldPassword_.View());
    }
    return 0;
}

std::u16string TargetController::MainProgramPath() const {
    // A folder /opt/k gives /opt/k/kestrum.
    return programFolder_.empty() ? std::u16string() : programFolder_ + u"/" + std::u16string(kKestrumProgramName);
}

int TargetController::LaunchMainCommand(const std::vector<std::u16string>& arguments) {
    const std::u16string program = MainProgramPath();
    if (program.empty()) {
        return 0;
    }
    // In at-start mode Kestrum starts only while the held password still verifies as the stored
    // one.
    if (ReadLoginMode() == kLoginAtStart && VerifyHeldPassword(heldPassword_.View()) != kHeldPasswordIsStored) {
        return 0;
    }
    return starter_.Start(program, arguments) ? 1 : 0;
}

void TargetController::OnDrop(const std::vector<std::u16string>& paths) {
    // A drop while busy is ignored entirely; no list is written.
    if (busy_) {
        return;
    }
    std::u16string listPath;
    // An empty listPath means no dropped path could travel, so nothing is handed over.
    if (WriteDropList(paths, listPath) != kDropListWritten || listPath.empty()) {
        return;
    }
    if (LaunchMainCommand(core::PathListArguments(core::kTargetListPrefix, listPath)) != 1) {
        // Nobody will read the list: it must not linger in the temporary folder.
        // Already failing; nothing else could remove it here.
        (void)platform::DeletePlainFile(listPath);
    }
}

void TargetController::OnCommand(int command) {
    // Exit and help act here; any other id is looked up as a Kestrum switch, and an unknown id
    // gets an empty switch and does nothing.
    if (command == kMenuExit) {
        host_.EndProgram();
    } else if (command == kMenuHelp) {
        host_.OpenHelp();
    } else if (const std::u16string_view argument = MenuCommandSwitch(command); !argument.empty()) {
        LaunchMainCommand({std::u16string(argument)});
    }
}

TargetMenuState TargetController::MenuState(bool trayMenuOpen) const {
    // Kestrum commands need an idle, shown window; help stays enabled in the window menu, and in
    // the tray menu follows the same rule as the commands.
    const bool usable = !busy_ && host_.IsShown();
    return TargetMenuState{.kestrumCommands = usable, .help = usable || !trayMenuOpen};
}

void TargetController::OnTimer(TargetTimer timer) {
    switch (timer) {
    case TargetTimer::kAnimation:
        NextFrame();
        break;
    case TargetTimer::kScreenSaverPoll:
        PollScreenSaver();
        break;
    case TargetTimer::kPositionSave:
        // Killed before saving, so the timer fires once per resting place.
        host_.KillTimer(TargetTimer::kPositionSave);
        SavePosition();
        break;
    case TargetTimer::kBusyProbe:
        // A Kestrum that died while busy never sends code 2; once no Kestrum runs, nothing is busy.
        if (busy_ && !platform::NamedMutex::IsHeldElsewhere(kKestrumMutexName)) {
            StopAnimation();
        }
        break;
    }
}

void TargetController::OnMousePress(ScreenPoint point) {
    // The controller receives global screen points, so the anchor stays valid while the window
    // moves under the cursor.
    dragAnchor_ = point;
    dragging_ = true;
}

void TargetController::OnMouseMove(ScreenPoint point) {
    // Without a press, or without motion since the last event, nothing moves.
    if (!dragging_ || point == dragAnchor_) {
        return;
    }
    const ScreenRect rect = host_.WindowRect();
    // Moves by the cursor's change since the last event, then takes the new point as anchor:
    // anchor (10,10) and point (15,12) shift the window by (5,2).
    host_.MoveTo({rect.left + point.x - dragAnchor_.x, rect.top + point.y - dragAnchor_.y});
    dragAnchor_ = point;
}

void TargetController::OnMouseRelease() {
    if (!dragging_) {
        return;
    }
    dragging_ = false;
    const ScreenRect rect = host_.WindowRect();
    // On release the window is pulled back inside the primary screen, and moved only when its
    // corner changes.
    const ScreenPoint corner = ClampToScreen(rect, host_.PrimaryScreen());
    if (corner.x != rect.left || corner.y != rect.top) {
        host_.MoveTo(corner);
    }
}

void TargetController::PollScreenSaver() {
    // Nothing happens while a re-login is open.
    if (relogin_.loginActive()) {
        return;
    }
    if (hidden_ || reloginPending_) {
        // A login open in Kestrum is waited for, so that the re-login does not meet it again and again.
        if (!host_.TrayAvailable() && !screenSaver_.IsRunning() &&
            !platform::NamedMutex::IsHeldElsewhere(ui::kLoginMutexName)) {
            OnTrayLeftClick();
        }
        return;
    }
    // The mode is read at each poll, so a changed setting applies without a restart.
    if (ReadScreenSaverMode() == kScreenSaverHides && screenSaver_.IsRunning()) {
        HideForScreenSaver();
    }
}

void TargetController::HideForScreenSaver() {
    if (ReadScreenSaverMode() != kScreenSaverHides) {
        return;
    }
    // Hiding also ends the busy state and its timers; ComeBack does not restore them.
    hidden_ = true;
    host_.KillTimer(TargetTimer::kAnimation);
    host_.KillTimer(TargetTimer::kBusyProbe);
    frameIndex_ = 0;
    busy_ = false;
    DrawSkinFrame();
    host_.SetShown(false);
    host_.MenuStateChanged();
}

bool TargetController::AcceptRelogin(int result) {
    // Only a right password or a newly set one is taken, and the held password becomes what that
    // login accepted.
    if (result == ui::kLoginPasswordRight || result == ui::kLoginNewPasswordSet) {
        // The login's accepted PasswordText, so it always fits.
        (void)heldPassword_.Assign(relogin_.typedText());
        return true;
    }
    // The re-login stays pending and is tried again at the next tray click, or at the poll when
    // there is no tray.
    if (result == ui::kLoginAlreadyOpen) {
        reloginPending_ = true;
        host_.ShowMessage(kAnotherLoginAtReturnString);
        return false;
    }
    // Any other result ends the program.
    host_.EndProgram();
    return false;
}

void TargetController::ComeBack() {
    // hidden_ clears before the login runs; if the login does not succeed, reloginPending_ keeps
    // the window waiting or the program ends.
    hidden_ = false;
    if (ReadLoginMode() != kLoginAtStart || AcceptRelogin(relogin_.RunLogin())) {
        host_.SetShown(true);
    }
    host_.MenuStateChanged();
}

void TargetController::OnTrayLeftClick() {
    if (relogin_.loginActive()) {
        return;
    }
    // A pending re-login runs first; only when it is accepted is the mark cleared and the window
    // shown.
    if (reloginPending_) {
        if (!AcceptRelogin(relogin_.RunLogin())) {
            return;
        }
        reloginPending_ = false;
        host_.SetShown(true);
        host_.MenuStateChanged();
    }
    host_.BringToFront();
    // A hidden window is not activated by the desktop here, so its return is taken at once.
    if (hidden_) {
        ComeBack();
    }
}

void TargetController::OnActivation(bool active) {
    // Activation brings back a hidden window only in hiding mode and while no re-login is open;
    // losing activation does nothing.
    if (active && hidden_ && !relogin_.loginActive() && ReadScreenSaverMode() == kScreenSaverHides) {
        ComeBack();
    }
}

} // namespace kestrum::target
