/*
 * Starts a dbus-daemon child with fork and exec, reads the bus address it prints into a pipe, and
 * points DBUS_SESSION_BUS_ADDRESS at it. The destructor stops the daemon and restores the
 * variable's earlier value, or removes the variable when it had none. When pipe, fork, exec or the
 * read fails, address_ stays empty and the variable is not changed.
 */
#include "tests/ui/window_bus/private_session_bus.h"

#include <csignal>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrum::test {

namespace {

constexpr int kStartTimeoutMs = 10000;

// The daemon prints its address as one line once it listens.
std::string ReadAddressLine(int fd) {
    std::string line;
    // Reads until a newline arrives, possibly over several reads; each wait lasts at most 10 s, so
    // a silent daemon ends the wait instead of blocking forever.
    while (line.empty() || line.back() != '\n') {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, kStartTimeoutMs) <= 0) {
            return {};
        }
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // A read of 0 means the write end closed, for example after a failed exec, and it yields
        // an empty address.
        if (got <= 0) {
            return {};
        }
        line.append(buffer, static_cast<std::size_t>(got));
    }
    line.pop_back();
    return line;
}

} // namespace

PrivateSessionBus::PrivateSessionBus() {
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        previous_ = old;
    }
    int output[2];
    // O_CLOEXEC keeps both pipe ends out of the daemon; only the copy made onto stdout by dup2
    // stays open.
    if (pipe2(output, O_CLOEXEC) != 0) {
        return;
    }
    std::vector<std::string> args{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"};
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // Taken before fork so that the child can tell whether the parent died before the death signal
    // was armed.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The daemon goes with the test process, also when that one crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent is already gone, the death signal will never come, so the child exits
        // instead of running the daemon unattended.
        if (getppid() != parent) {
            _exit(127);
        }
        dup2(output[1], STDOUT_FILENO);
        // Its complaints about limits it may not raise are no news to a test.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDERR_FILENO);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // With the parent's write end closed, the read sees end of file once the child exits without
    // printing.
    close(output[1]);
    if (pid_ > 0) {
        address_ = ReadAddressLine(output[0]);
    }
    close(output[0]);
    if (!address_.empty()) {
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
}

PrivateSessionBus::~PrivateSessionBus() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Waiting reaps the daemon, so no zombie remains after the bus object is gone.
        waitpid(pid_, &status, 0);
    }
    if (previous_) {
        setenv("DBUS_SESSION_BUS_ADDRESS", previous_->c_str(), 1);
    } else {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

} // namespace kestrum::test
