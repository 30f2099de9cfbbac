#include "core/tempview/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/unique_fd.h"

extern char** environ;

namespace kestrum::core {

namespace {

// A desktop query that has not answered by then is taken as no answer, so that a hung helper
// cannot hold the dialog for good.
constexpr auto kQueryTimeout = std::chrono::seconds(10);

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        // The child starts with no blocked signals and every handler at its default, whatever
        // this process (or Qt) has set up.
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &all);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        ok_ = posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0;
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    void Require(bool step) { ok_ = ok_ && step; }
    posix_spawn_file_actions_t& actions() { return actions_; }

    // Spawns after closing every descriptor above standard error in the child: neither share
    // locks nor the watch's own descriptors may leak into another program.
    pid_t Spawn(const std::vector<std::string>& argv) {
        Require(posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1) == 0);
        if (!ok_ || argv.empty() || argv.front().empty()) {
            return -1;
        }
        std::vector<char*> pointers;
        pointers.reserve(argv.size() + 1);
        for (const std::string& argument : argv) {
            pointers.push_back(const_cast<char*>(argument.c_str()));
        }
        pointers.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, pointers.front(), &actions_, &attributes_, pointers.data(), environ) != 0) {
            return -1;
        }
        return pid;
    }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
    bool ok_ = false;
};

[[nodiscard]] int WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

CapturedRun RunAndCapture(const std::vector<std::string>& argv, std::size_t maxOutputBytes) {
    CapturedRun run;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return run;
    }
    platform::UniqueFd readEnd(fds[0]);
    platform::UniqueFd writeEnd(fds[1]);

    SpawnSetup setup;
    setup.Require(posix_spawn_file_actions_adddup2(&setup.actions(), writeEnd.Get(), STDOUT_FILENO) == 0);
    setup.Require(posix_spawn_file_actions_addopen(&setup.actions(), STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0);
    const pid_t pid = setup.Spawn(argv);
    writeEnd.Reset();
    if (pid < 0) {
        return run;
    }

    const auto deadline = std::chrono::steady_clock::now() + kQueryTimeout;
    char buffer[4096];
    bool timedOut = false;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd wait{readEnd.Get(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        const ssize_t got = ::read(readEnd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // Past the limit the rest is read and dropped, so that the child never blocks on a full pipe.
        const std::size_t room = maxOutputBytes - std::min(maxOutputBytes, run.output.size());
        run.output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    }
    if (timedOut) {
        ::kill(pid, SIGKILL);
    }
    run.exitCode = WaitFor(pid);
    run.ran = !timedOut;
    return run;
}

ChildProcess::ChildProcess(pid_t pid) : pid_(pid) {
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    pidfd_ = fd >= 0 ? static_cast<int>(fd) : -1;
}

ChildProcess::~ChildProcess() {
    // A child still running runs on; nothing here waits for it.
    (void)Reap();
    if (pidfd_ >= 0) {
        ::close(pidfd_);
    }
}

bool ChildProcess::Reap() {
    if (reaped_) {
        return true;
    }
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid_, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    // ECHILD: someone else has reaped it, so it has ended all the same.
    reaped_ = done == pid_ || (done < 0 && errno == ECHILD);
    return reaped_;
}

std::unique_ptr<ChildProcess> StartProcess(const std::vector<std::string>& argv, const std::string& workingFolder) {
    SpawnSetup setup;
    setup.Require(posix_spawn_file_actions_addchdir_np(&setup.actions(), workingFolder.c_str()) == 0);
    const pid_t pid = setup.Spawn(argv);
    if (pid < 0) {
        return nullptr;
    }
    return std::make_unique<ChildProcess>(pid);
}

} // namespace kestrum::core
