// Whether the desktop's screen saver is running: org.freedesktop.ScreenSaver over the session bus, and
// "not running" wherever no screen saver answers. Tests put a fake of their own behind the interface.
#pragma once

namespace kestrum::app {

class ScreenSaverState {
public:
    virtual ~ScreenSaverState() = default;
    // Any thread.
    virtual bool IsRunning() = 0;
};

// A hung screen saver must not hold up the poll that asks it once a second.
inline constexpr int kScreenSaverCallTimeoutMs = 500;

// Asks org.freedesktop.ScreenSaver.GetActive on the session bus, without starting a screen saver that
// is not running yet. No bus, no such service or no answer in time: not running. Needs the
// application object to exist.
class DesktopScreenSaver : public ScreenSaverState {
public:
    bool IsRunning() override;
};

} // namespace kestrum::app
