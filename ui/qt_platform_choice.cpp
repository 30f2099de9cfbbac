#include "ui/qt_platform_choice.h"

#include <QByteArray>
#include <QtGlobal>

namespace kestrum::ui {

bool ChooseFallbackPlatform() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        return false;
    }
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", wayland ? "wayland;xcb;offscreen" : x11 ? "xcb;offscreen" : "offscreen");
    // A display that cannot be reached is said in one line of ours, not in the platform plugins' own.
    if ((wayland || x11) && !qEnvironmentVariableIsSet("QT_LOGGING_RULES")) {
        qputenv("QT_LOGGING_RULES", "qt.qpa.xcb=false;qt.qpa.plugin=false;qt.qpa.wayland=false");
    }
    return true;
}

} // namespace kestrum::ui
