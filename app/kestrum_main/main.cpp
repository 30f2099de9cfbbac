// kestrum: one command per process, done by the application object; no event loop of its own.
#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "app/application/kestrum_app.h"
#include "app/command_line/window_need.h"
#include "platform/process_privacy.h"
#include "platform/text.h"
#include "ui/message_boxes.h"
#include "ui/qt_platform_choice.h"
#include "ui/qt_translations.h"

namespace {

constexpr int kNoDisplayExitCode = 2;

} // namespace

int main(int argc, char** argv) {
    kestrum::platform::MakeProcessUndumpable();
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(kestrum::platform::FromUtf8(argv[i]));
    }
    const bool fallbackChosen = kestrum::ui::ChooseFallbackPlatform();
    // Qt sees only the program name, so that no item path is ever taken for one of its options.
    int qtArgc = 1;
    QApplication qt(qtArgc, argv);
    if (fallbackChosen && QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        if (kestrum::app::CommandShowsWindows(arguments)) {
            std::fputs("kestrum: this command shows windows and needs a desktop session; no display was found.\n",
                       stderr);
            kestrum::app::DiscardHandedOverLists(arguments);
            return kNoDisplayExitCode;
        }
        kestrum::ui::MessageBoxes::SetStandardErrorOnly(true);
    }
    kestrum::ui::LoadQtTranslations();
    kestrum::app::CKestrumApp app;
    app.InitInstance(arguments);
    return app.ExitInstance();
}
