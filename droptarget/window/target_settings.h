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

enum TargetScreenSaverMode : int {
    kScreenSaverIgnored = 0, // scrMode 2
    kScreenSaverHides = 1,   // any other value, absent included: the window hides while the screen saver runs
};
int ReadScreenSaverMode();

enum TargetLoginMode : int {
    kLoginEveryTime = 0, // loginMode 1: Kestrum asks at each command
    kLoginAtStart = 1,   // any other value, absent included: the drop target asks at its start and holds
                         // the password
};
int ReadLoginMode();

} // namespace kestrum::target
