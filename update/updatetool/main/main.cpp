// KestrumUpdateTool: "/save" before a reinstallation, "/restore" after it. No window; a failed step is
// named on standard error. Exit codes in kestrum_update_tool_app.h.
#include <string>
#include <vector>

#include "platform/deferred_termination.h"
#include "platform/process_privacy.h"
#include "platform/text.h"
#include "update/updatetool/main/kestrum_update_tool_app.h"

int main(int argc, char** argv) {
    kestrum::platform::MakeProcessUndumpable();
    // A half-made copy of the user's settings helps nobody: a logout waits for the step to end.
    const kestrum::platform::DeferredTermination wholeStep;
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(kestrum::platform::FromUtf8(argv[i]));
    }
    return kestrum::update::CKestrumUpdateToolApp().InitInstance(arguments);
}
