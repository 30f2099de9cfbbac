// KestrumUpdates: brings the installed system up to the version it carries. No window of its own; exit
// codes in kestrum_updates_app.h.
#include "update/updates/main/kestrum_updates_app.h"

int main(int /*argc*/, char** argv) {
    kestrum::update::CKestrumUpdatesApp app(argv);
    return app.InitInstance();
}
