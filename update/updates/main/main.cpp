// KestrumUpdates: brings the installed system up to the version it carries. No window of its own; exit
// codes in kestrum_updates_app.h.
#include "platform/process_privacy.h"
#include "update/updates/main/kestrum_updates_app.h"

int main(int /*argc*/, char** argv) {
    kestrum::platform::MakeProcessUndumpable();
    kestrum::update::CKestrumUpdatesApp app(argv);
    return app.InitInstance();
}
