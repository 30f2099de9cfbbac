// kestrum: one command per process, done by the application object; no event loop of its own.
#include <QApplication>
#include <string>
#include <vector>

#include "app/application/kestrum_app.h"
#include "platform/text.h"

int main(int argc, char** argv) {
    // Qt sees only the program name, so that no item path is ever taken for one of its options.
    int qtArgc = 1;
    QApplication qt(qtArgc, argv);

    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(kestrum::platform::FromUtf8(argv[i]));
    }
    kestrum::app::CKestrumApp app;
    app.InitInstance(arguments);
    return app.ExitInstance();
}
