// kestrum: one command per process, done by the application object; no event loop of its own. The exit
// status is the run's (KestrumExitStatus): 0 done, 1 failed, 2 needs a display.
#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "app/application/kestrum_app.h"
#include "app/command_line/window_need.h"
#include "app/run_outcome/run_outcome.h"
#include "platform/process_privacy.h"
#include "platform/text.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"
#include "ui/product_icon.h"
#include "ui/qt_platform_choice.h"
#include "ui/qt_translations.h"
#include "ui/quit_signals.h"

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
    kestrum::ui::UseProductIcon();
    if (fallbackChosen && QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        if (kestrum::app::CommandShowsWindows(arguments)) {
            std::fputs("kestrum: this command shows windows and needs a desktop session; no display was found.\n",
                       stderr);
            kestrum::app::DiscardHandedOverLists(arguments);
            return kestrum::app::kExitNeedsDisplay;
        }
        kestrum::ui::MessageBoxes::SetStandardErrorOnly(true);
    }
    kestrum::ui::LoadQtTranslations();
    // A logout or a closed terminal ends the command as a quit does: what was confirmed is saved, the
    // work folders are cleaned up, and the process ends on its own.
    const kestrum::ui::QuitSignals quitSignals([] { kestrum::ui::ModalRunner::RequestTermination(); });
    kestrum::app::CKestrumApp app;
    app.InitInstance(arguments);
    return app.ExitInstance();
}
