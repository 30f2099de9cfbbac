// kestrum-shellhost [--verb VERB] PATH...: plays the file manager for the file managers' own actions:
// runs the registered context-menu handler's command (KstLock unless told otherwise) on the paths.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "shellext/shellhost/shell_host.h"

int main(int argc, char** argv) {
    std::u16string verb = u"KstLock";
    std::vector<std::u16string> paths;
    std::error_code ignored;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--verb" && i + 1 < argc) {
            verb = kestrum::platform::FromUtf8(argv[++i]);
            continue;
        }
        // File managers may hand names relative to the folder they show.
        const std::filesystem::path path = std::filesystem::absolute(argument, ignored).lexically_normal();
        paths.push_back(kestrum::platform::FromUtf8(path.string()));
    }
    std::string error;
    const int result = kestrum::shellext::RunShellVerb(paths, verb, error);
    if (result != kestrum::shellext::kHostInvoked) {
        std::fprintf(stderr, "kestrum-shellhost: %s\n", error.c_str());
    }
    return result;
}
