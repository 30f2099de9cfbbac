// Starting another program as CreateProcessW does for a launcher: from an argument list (never through
// a shell), with the caller's environment and current folder, and left to run on its own.
#pragma once

#include <string>
#include <vector>

namespace kestrum::platform {

// Starts argv[0] (an absolute path, not looked up in PATH) with standard input on /dev/null and none of
// the caller's descriptors but standard output and error. The program is not the caller's child, so a
// long-lived caller never has to reap it. True only when the program has been executed.
[[nodiscard]] bool StartDetachedProcess(const std::vector<std::string>& argv);

} // namespace kestrum::platform
