// Starting a program with an argument list (never through a shell) and waiting for it to end.
#pragma once

#include <string>
#include <vector>

namespace kestrum::update {

struct ProgramRun {
    bool started = false;
    int startError = 0; // errno of a failed start
    int exitCode = -1;  // the exit code; -1 when it was killed or did not end in time
    bool timedOut = false;
};

inline constexpr int kWaitForever = -1;

// argv[0] is a path; the child gets standard input on /dev/null, this process's standard output and
// error, and this process's environment unless one ("NAME=value" lines) is given. A child still running
// after timeoutMs is killed.
ProgramRun RunProgram(const std::vector<std::u16string>& argv, int timeoutMs = kWaitForever,
                      const std::vector<std::string>* environment = nullptr);

// This process's environment without the variables that name a display, and with Qt's offscreen
// platform: for programs that must do their work without showing anything.
std::vector<std::string> EnvironmentWithoutDisplay();

} // namespace kestrum::update
