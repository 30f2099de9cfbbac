// kestrum_target: the resident drop window; its application object does the whole run.
#include <QApplication>

#include "droptarget/app/kestrum_target_app.h"
#include "platform/process_privacy.h"
#include "ui/product_icon.h"
#include "ui/qt_translations.h"

int main(int, char** argv) {
    kestrum::platform::MakeProcessUndumpable();
    // Qt sees only the program name: the drop target takes no arguments.
    int qtArgc = 1;
    QApplication qt(qtArgc, argv);
    kestrum::ui::UseProductIcon();
    QApplication::setQuitOnLastWindowClosed(false);
    kestrum::ui::LoadQtTranslations();
    kestrum::target::Ckestrum_targetApp app;
    app.InitInstance();
    return app.ExitInstance();
}
