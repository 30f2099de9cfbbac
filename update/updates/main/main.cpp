// KestrumUpdates: brings the installed system up to the version it carries. No window of its own; exit
// codes in kestrum_updates_app.h.
#include "platform/deferred_termination.h"
#include "platform/process_privacy.h"
#include "update/updates/main/kestrum_updates_app.h"

int main(int /*argc*/, char** argv) {
    kestrum::platform::MakeProcessUndumpable();
    // Save, install, remove and restore run as one: a logout in between would leave the user's settings
    // in the temporary folder and the old version half replaced, so it waits for the sequence to end.
    const kestrum::platform::DeferredTermination wholeSequence;
    kestrum::update::CKestrumUpdatesApp app(argv);
    return app.InitInstance();
}
