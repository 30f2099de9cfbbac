/*
 * Spawns a program with posix_spawn from a UTF-8 argument vector, with standard input on /dev/null
 * and either the given or the inherited environment. It then waits through WaitFor, which blocks,
 * or polls every 20 ms and kills the child once the timeout is reached. RunProgram turns the wait
 * status into an exit code, which is -1 unless the child exited normally in time.
 */
#include "update/common/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/text.h"

extern char** environ;

namespace kestrum::update {

namespace {

// The waited count adds up only the sleeps, not the time spent in waitpid. With timeoutMs 50 the
// polls come at 0, 20, 40 and 60, and the kill follows the poll at 60.
int WaitFor(pid_t pid, int timeoutMs, bool& timedOut) {
    int status = 0;
    if (timeoutMs == kWaitForever) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
    for (int waited = 0;; waited += 20) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            return status;
        }
        if (waited >= timeoutMs) {
            timedOut = true;
            ::kill(pid, SIGKILL);
            // After SIGKILL the child is reaped by a blocking wait, so no zombie is left behind.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return status;
        }
        const timespec pause{0, 20 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace

std::vector<std::string> EnvironmentWithoutDisplay() {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view line(*entry);
        if (!line.starts_with("DISPLAY=") && !line.starts_with("WAYLAND_DISPLAY=") &&
            !line.starts_with("QT_QPA_PLATFORM=")) {
            variables.emplace_back(line);
        }
    }
    // The line is added after the filter, so the list holds exactly one QT_QPA_PLATFORM.
    variables.emplace_back("QT_QPA_PLATFORM=offscreen");
    return variables;
}

ProgramRun RunProgram(const std::vector<std::u16string>& argv, int timeoutMs,
                      const std::vector<std::string>* environment) {
    ProgramRun run;
    if (argv.empty()) {
        run.startError = EINVAL;
        return run;
    }
    std::vector<std::string> narrow;
    for (const auto& argument : argv) {
        narrow.push_back(platform::ToUtf8(argument));
    }
    std::vector<char*> pointers;
    for (auto& argument : narrow) {
        // The pointers point into the strings of narrow, which is not changed again before the
        // spawn.
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    std::vector<char*> variables;
    if (environment != nullptr) {
        for (const auto& variable : *environment) {
            // posix_spawn takes char* const[], and the strings are not changed through these
            // pointers.
            variables.push_back(const_cast<char*>(variable.c_str()));
        }
        variables.push_back(nullptr);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must name the file itself.
    const int error = ::posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(),
                                    environment != nullptr ? variables.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        run.startError = error;
        return run;
    }
    run.started = true;
    const int status = WaitFor(pid, timeoutMs, run.timedOut);
    // A child killed by a signal, or one killed at the timeout, gives -1.
    run.exitCode = !run.timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace kestrum::update
