// kestrum: one command per process, done by the application object; no event loop of its own.
#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "app/application/kestrum_app.h"
#include "app/command_line/window_need.h"
#include "platform/text.h"
#include "ui/message_boxes.h"
#include "ui/qt_translations.h"

namespace {

constexpr int kNoDisplayExitCode = 2;

// Without a platform chosen by the user, the desktop's is tried first and the offscreen one takes over
// where there is no display, so that Qt never aborts the process before it has done anything.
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

} // namespace

int main(int argc, char** argv) {
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(kestrum::platform::FromUtf8(argv[i]));
    }
    const bool fallbackChosen = ChooseFallbackPlatform();
    // Qt sees only the program name, so that no item path is ever taken for one of its options.
    int qtArgc = 1;
    QApplication qt(qtArgc, argv);
    if (fallbackChosen && QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        if (kestrum::app::CommandShowsWindows(arguments)) {
            std::fputs("kestrum: this command shows windows and needs a desktop session; no display was found.\n",
                       stderr);
            return kNoDisplayExitCode;
        }
        kestrum::ui::MessageBoxes::SetStandardErrorOnly(true);
    }
    kestrum::ui::LoadQtTranslations();
    kestrum::app::CKestrumApp app;
    app.InitInstance(arguments);
    return app.ExitInstance();
}
