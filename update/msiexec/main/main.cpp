// kestrum-msiexec: "/i <package> [/norestart] [/quiet] [AUTOSTART=1|0]" installs for this user, "/x
// {ProductCode} [/quiet]" removes; the exit status carries the msiexec result (update/common/msi_exit_codes.h).
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/process_privacy.h"
#include "platform/text.h"
#include "update/common/msi_exit_codes.h"
#include "update/msiexec/installer.h"

namespace {

using namespace kestrum::update;

bool SameSwitch(const std::string& argument, const char* name) {
    if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) {
        return false;
    }
    std::string folded;
    for (char c : argument.substr(1)) {
        folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return folded == name;
}

// The value of a public property given as msiexec takes it, "NAME=value"; none for any other word.
std::optional<std::string> PropertyValue(const std::string& argument, std::string_view name) {
    if (argument.size() <= name.size() || !argument.starts_with(name) || argument[name.size()] != '=') {
        return std::nullopt;
    }
    return argument.substr(name.size() + 1);
}

int Usage() {
    std::cerr << "usage: kestrum-msiexec /i <package> [/norestart] [/quiet] [AUTOSTART=1|0]\n"
                 "       kestrum-msiexec /x {ProductCode} [/quiet]\n"
                 "AUTOSTART=1 starts the drop target at sign-in, AUTOSTART=0 does not. Without it the installer\n"
                 "asks on a terminal; otherwise a first installation starts it and an update keeps the choice.\n";
    return kMsiInvalidCommandLine;
}

int Run(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) {
        return Usage();
    }
    InstallOptions options;
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        if (SameSwitch(arguments[i], "quiet") || SameSwitch(arguments[i], "qn")) {
            options.quiet = true;
        } else if (const auto autostart = PropertyValue(arguments[i], "AUTOSTART")) {
            // As in msiexec, an empty value clears the property: no sign-in entry.
            if (*autostart != "1" && *autostart != "0" && !autostart->empty()) {
                return Usage();
            }
            options.autostart = *autostart == "1";
        } else if (!SameSwitch(arguments[i], "norestart")) {
            return Usage(); // nothing here ever restarts the machine
        }
    }
    // Tests shorten the wait for actions that cannot finish without a person.
    if (const char* seconds = std::getenv("KESTRUM_MSIEXEC_ACTION_TIMEOUT");
        seconds != nullptr && std::atoi(seconds) > 0) {
        options.actionTimeoutMs = std::atoi(seconds) * 1000;
    }
    const std::u16string target = kestrum::platform::FromUtf8(arguments[1]);
    if (SameSwitch(arguments[0], "i")) {
        options.askFirst = !options.quiet && ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
        return InstallPackage(target, options);
    }
    if (SameSwitch(arguments[0], "x")) {
        return UninstallProduct(target, options);
    }
    return Usage();
}

} // namespace

int main(int argc, char** argv) {
    kestrum::platform::MakeProcessUndumpable();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return ExitStatusForMsiResult(Run(arguments));
}
