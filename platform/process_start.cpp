/*
 * Starts a program detached by forking twice. The middle child makes a new session, forks the
 * grandchild and exits at once, so the caller reaps only it. The grandchild resets its signals,
 * puts standard input on /dev/null, marks descriptors from 3 up close-on-exec and execs. A
 * close-on-exec pipe brings back the errno of a failed fork or exec, so end of file with nothing
 * read means the program runs.
 */
#include "platform/process_start.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unique_fd.h"

extern char** environ;

namespace kestrum::platform {

namespace {

// Between fork and exec only async-signal-safe calls are made: the caller may be a threaded program.
[[noreturn]] void ExecInGrandchild(char* const* argv, int reportFd) {
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    // Every handler goes back to its default; sigaction simply fails for SIGKILL, SIGSTOP and
    // numbers it refuses.
    for (int signal = 1; signal < NSIG; ++signal) {
        ::sigaction(signal, &defaults, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0 && null != STDIN_FILENO) {
        ::dup2(null, STDIN_FILENO);
    }
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(argv[0], argv, environ);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(reportFd, &error, sizeof error);
    ::_exit(127);
}

} // namespace

bool StartDetachedProcess(const std::vector<std::string>& argv) {
    // An empty or relative argv[0] is refused because execve does not search PATH.
    if (argv.empty() || argv.front().empty() || argv.front().front() != '/') {
        return false;
    }
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);

    // The children must not run the caller's signal handlers before they have reset them.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t middle = ::fork();
    if (middle == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ExecInGrandchild(pointers.data(), writeEnd.Get());
        }
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(writeEnd.Get(), &error, sizeof error);
        }
        ::_exit(0);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // The parent's copy of the write end must be closed, or the read below would never see end of
    // file.
    writeEnd.Reset();
    if (middle < 0) {
        return false;
    }
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // Nothing comes through the pipe once the program runs: exec closed its end.
    int error = 0;
    ssize_t got;
    do {
        got = ::read(readEnd.Get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    // A failed fork or exec writes 4 bytes, giving a positive count; a read error gives a negative
    // one. Both return false.
    return got == 0;
}

} // namespace kestrum::platform
