// kestrum-shellhost [--verb VERB] [--] PATH...: plays the file manager for the file managers' own actions:
// runs the registered context-menu handler's command (KstLock unless told otherwise) on the paths. Options
// end at "--" or at the first path, so that a selected file named like an option stays a path.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process_privacy.h"
#include "platform/text.h"
#include "shellext/shellhost/shell_host.h"

namespace {

// The command it starts opens windows; without a desktop session nobody would see it fail. A platform the
// user chose for Qt is taken as kestrum takes it.
bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    kestrum::platform::MakeProcessUndumpable();
    std::u16string verb = u"KstLock";
    std::vector<std::u16string> paths;
    std::error_code ignored;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (options && argument == "--") {
            options = false;
            continue;
        }
        if (options && argument == "--verb" && i + 1 < argc) {
            verb = kestrum::platform::FromUtf8(argv[++i]);
            continue;
        }
        options = false;
        // File managers may hand names relative to the folder they show.
        const std::filesystem::path path = std::filesystem::absolute(argument, ignored).lexically_normal();
        paths.push_back(kestrum::platform::FromUtf8(path.string()));
    }
    if (!HasDisplay()) {
        std::fputs("kestrum-shellhost: the command needs a desktop session; no display was found.\n", stderr);
        return kestrum::shellext::kHostNoDisplay;
    }
    std::string error;
    const int result = kestrum::shellext::RunShellVerb(paths, verb, error);
    if (!error.empty()) {
        std::fprintf(stderr, "kestrum-shellhost: %s\n", error.c_str());
    }
    return result;
}
