/*
 * Decides whether a skin file can be shown. The file must load, and when a primary screen exists
 * the skin must fit that screen according to SkinFitsScreen. With no screen, loading alone
 * decides.
 */
#include "app/skin_list/skin_on_screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace kestrum::app {

std::optional<core::ScreenSize> PrimaryScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return std::nullopt;
    }
    // The full geometry of the primary screen is used, not its available area.
    return core::ScreenSize{screen->geometry().width(), screen->geometry().height()};
}

bool SkinCanBeShown(const std::u16string& path) {
    core::TargetSkin skin;
    if (core::LoadSkinFile(skin, path) != core::kSkinLoaded) {
        return false;
    }
    const std::optional<core::ScreenSize> screen = PrimaryScreenSize();
    return !screen || core::SkinFitsScreen(skin, *screen);
}

} // namespace kestrum::app
