// The drop target's registry values: the skin path (Target path), the window position (Target\Position),
// and the two Settings it follows, scrMode and loginMode.
#pragma once

#include <string>

namespace kestrum::target {

struct TargetSettings {
    std::u16string skinPath; // empty: the built-in skin
    int x = -1;              // -1: the window stays where it opens
    int y = -1;
};

TargetSettings ReadTargetSettings();
void WritePosition(int x, int y);

// True unless scrMode is 2: the window hides while the screen saver runs.
bool HidesForScreenSaver();
// Settings loginMode 1 is every-time mode, where Kestrum asks at each command; every other value, absent
// included, is skip mode, where the drop target asks at its start and holds the password.
bool HoldsPassword();

} // namespace kestrum::target
