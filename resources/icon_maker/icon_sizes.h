// The sizes the icons are made at and where each lies in the icon theme.
#pragma once

#include <string>

#include "resources/icon_maker/icon_art.h"

namespace kestrum::icon_maker {

// The sizes of the hicolor theme that menus, file managers and panels ask for.
inline constexpr int kThemeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The sizes a window manager picks from for title bars, task switchers and panels.
inline constexpr int kWindowSizes[] = {16, 32, 48, 64, 128};

// "hicolor/<size>x<size>/<apps or mimetypes>/<name>.png"
inline std::string ThemeFile(IconKind kind, int size) {
    const std::string side = std::to_string(size);
    return "hicolor/" + side + "x" + side + (kind == IconKind::kProgram ? "/apps/" : "/mimetypes/") +
           std::string(IconName(kind)) + ".png";
}

} // namespace kestrum::icon_maker
