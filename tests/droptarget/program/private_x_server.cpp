/*
 * Starts Xvfb in a child process and learns its display number through a pipe passed with
 * -displayfd. Xvfb writes that number as a decimal line once it is ready.
 */
#include "tests/droptarget/program/private_x_server.h"

#include <csignal>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrum::test {

namespace {

constexpr int kStartTimeoutMs = 10000;

} // namespace

PrivateXServer::PrivateXServer() {
    int output[2];
    if (pipe(output) != 0) {
        return;
    }
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The child gets SIGTERM if the test process dies. The getppid check catches a parent that
        // died before prctl took effect.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(127);
        }
        close(output[0]);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        const std::string fd = std::to_string(output[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x800x24",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    std::string number;
    // Reads until a newline arrives. A ten-second silence, a read error or end of file stops the
    // loop and leaves display_ empty, as a failed pipe or fork (pid_ stays -1) also does.
    while (pid_ > 0 && (number.empty() || number.back() != '\n')) {
        pollfd ready{output[0], POLLIN, 0};
        char buffer[32];
        if (poll(&ready, 1, kStartTimeoutMs) <= 0) {
            break;
        }
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(output[0]);
    if (!number.empty() && number.back() == '\n') {
        number.pop_back();
        display_ = QStringLiteral(":") + QString::fromStdString(number);
    }
}

// Only a started child is signalled, and it is reaped so that no zombie is left.
PrivateXServer::~PrivateXServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

} // namespace kestrum::test
