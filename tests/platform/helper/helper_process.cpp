/*
 * Starts the helper with posix_spawn, its standard input and output tied to two pipes, and keeps
 * the parent's ends. Send writes whole lines to one end. ReadLine gathers reads from the other end
 * in pending_ until a newline arrives. Wait or Kill reap the child. pid_ stays -1 when spawning
 * fails, and started() and the destructor check it.
 */
#include "tests/platform/helper/helper_process.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrum::test {

HelperProcess::HelperProcess(const std::vector<std::string>& args) {
    int input[2];
    int output[2];
    // O_CLOEXEC keeps these pipe ends out of the child; dup2 in the spawn actions gives it copies
    // on 0 and 1, which do not carry the flag.
    if (pipe2(input, O_CLOEXEC) != 0) {
        return;
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // KESTRUM_PLATFORM_HELPER is the program path and becomes argv[0]; posix_spawn does not search
    // PATH.
    std::vector<std::string> all{KESTRUM_PLATFORM_HELPER};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : all) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // When the spawn fails, pid_ stays -1, so started() reports false.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        pid_ = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's pipe ends, so ReadLine sees end of file once the child exits,
    // and the child sees end of input once toChild_ closes.
    close(input[0]);
    close(output[1]);
    toChild_ = input[1];
    fromChild_ = output[0];
}

HelperProcess::~HelperProcess() {
    if (toChild_ >= 0) {
        close(toChild_);
    }
    if (pid_ > 0) {
        Kill();
    }
    if (fromChild_ >= 0) {
        close(fromChild_);
    }
}

void HelperProcess::Send(std::string_view line) {
    std::string text(line);
    text += '\n';
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = write(toChild_, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes, or one failing for a reason other than EINTR, drops the rest of
        // the line without notice.
        if (written <= 0) {
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

std::string HelperProcess::ReadLine() {
    while (pending_.find('\n') == std::string::npos) {
        pollfd ready{fromChild_, POLLIN, 0};
        // Each wait lasts at most 60 s. A timeout, an error and end of file all return an empty
        // line, so callers cannot tell them apart.
        if (poll(&ready, 1, 60000) <= 0) {
            return {};
        }
        char buffer[256];
        const ssize_t got = read(fromChild_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return {};
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
    const auto end = pending_.find('\n');
    std::string line = pending_.substr(0, end);
    // Bytes after the newline stay in pending_ for the next call.
    pending_.erase(0, end + 1);
    return line;
}

std::string HelperProcess::Ask(std::string_view line) {
    Send(line);
    return ReadLine();
}

int HelperProcess::Wait() {
    if (pid_ <= 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    pid_ = -1;
    // A child ended by SIGKILL gives 128 + 9 = 137; a normal exit gives its own status.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

void HelperProcess::Kill() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Wait();
    }
}

} // namespace kestrum::test
