#include "platform/process_identity.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace kestrum::platform {

namespace {

// Field 22 of /proc/<pid>/stat; 0 when the process is gone. The command name (field 2) may hold
// blanks and parentheses, so the fields are counted from its closing parenthesis.
std::uint64_t StartTimeOf(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int index = 3; index <= 22 && fields >> field; ++index) {
        if (index == 22) {
            return std::strtoull(field.c_str(), nullptr, 10);
        }
    }
    return 0;
}

} // namespace

ProcessIdentity CurrentProcessIdentity() {
    return ProcessIdentityOf(static_cast<int>(::getpid()));
}

ProcessIdentity ProcessIdentityOf(int pid) {
    return {pid, StartTimeOf(pid)};
}

bool IsProcessRunning(const ProcessIdentity& identity) {
    if (identity.pid <= 0) {
        return false;
    }
    const std::uint64_t start = StartTimeOf(identity.pid);
    return start != 0 && start == identity.startTime;
}

} // namespace kestrum::platform
