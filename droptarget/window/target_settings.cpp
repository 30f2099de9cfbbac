#include "droptarget/window/target_settings.h"

#include "core/settings/settings_values.h"
#include "platform/path.h"
#include "platform/profile.h"

namespace kestrum::target {

namespace {

constexpr std::u16string_view kTargetSection = u"Target";
constexpr std::u16string_view kPositionSection = u"Target\\Position";
constexpr int kEveryTimeLoginMode = 1;

} // namespace

TargetSettings ReadTargetSettings() {
    TargetSettings settings;
    settings.skinPath = platform::GetProfileString(kTargetSection, u"path", u"");
    if (settings.skinPath.size() >= 260) {
        settings.skinPath.clear();
    }
    settings.x = platform::GetProfileInt(kPositionSection, u"x", -1);
    settings.y = platform::GetProfileInt(kPositionSection, u"y", -1);
    return settings;
}

void WritePosition(int x, int y) {
    // A place not saved only costs the next start its position.
    (void)platform::WriteProfileInt(kPositionSection, u"x", x);
    (void)platform::WriteProfileInt(kPositionSection, u"y", y);
}

int ReadScreenSaverMode() {
    return core::settings::ScrMode() == core::settings::kScreenSaverOn ? kScreenSaverHides : kScreenSaverIgnored;
}

int ReadLoginMode() {
    return platform::GetProfileInt(u"Settings", u"loginMode", 2) == kEveryTimeLoginMode ? kLoginEveryTime
                                                                                        : kLoginAtStart;
}

} // namespace kestrum::target
