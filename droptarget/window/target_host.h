// What the drop target's controller asks of the world: its window and the desktop around it, timers,
// and the start of Kestrum. The Qt window implements it; tests put fakes in its place.
#pragma once

#include <string>
#include <vector>

#include "core/skin/target_skin.h"
#include "droptarget/window/screen_geometry.h"

namespace kestrum::target {

enum class TargetTimer : int {
    kAnimation = 4,
    kScreenSaverPoll = 5,
    kBusyProbe = 6,    // whether the Kestrum that reported busy still runs
    kPositionSave = 7, // the window has moved and come to rest
};

class TargetWindowHost {
public:
    virtual ~TargetWindowHost() = default;

    // Shows the frame (frame 0 for an index out of range) at the skin's size; an empty skin shows nothing.
    virtual void DrawFrame(const core::TargetSkin& skin, int frameIndex) = 0;
    virtual bool IsShown() const = 0;
    virtual void SetShown(bool shown) = 0;
    virtual ScreenRect WindowRect() const = 0;
    virtual void MoveTo(ScreenPoint corner) = 0;
    virtual ScreenRect PrimaryScreen() const = 0;
    virtual std::vector<ScreenRect> Screens() const = 0;
    // Whether a notification area shows the tray icon, through which a hidden window is brought back.
    virtual bool TrayAvailable() const = 0;
    virtual void BringToFront() = 0;
    // Ends the window and with it the program.
    virtual void EndProgram() = 0;
    // A message box (OK, caption "Kestrum 730") owned by the window.
    virtual void ShowMessage(int stringId) = 0;
    virtual void SetTimer(TargetTimer timer, int intervalMs) = 0;
    virtual void KillTimer(TargetTimer timer) = 0;
    // The menus' greying may have changed (busy, shown).
    virtual void MenuStateChanged() = 0;
    virtual void OpenHelp() = 0;
};

// Starts a program with an argument list and does not wait for it.
class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    virtual bool Start(const std::u16string& program, const std::vector<std::u16string>& arguments) = 0;
};

} // namespace kestrum::target
