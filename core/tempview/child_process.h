// Child programs started with posix_spawn and an argument list, never through a shell: a short
// query whose output is read, and a viewer that runs on and is watched through a pidfd.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace kestrum::core {

struct CapturedRun {
    bool ran = false;   // started and waited for
    int exitCode = -1;  // its exit code; -1 when it did not exit normally
    std::string output; // what it wrote to its standard output, at most the limit
};

// Runs argv (argv[0] found through PATH) with standard input and error on /dev/null, none of this
// process's other descriptors, and its output read through a pipe; waits for it to end.
[[nodiscard]] CapturedRun RunAndCapture(const std::vector<std::string>& argv, std::size_t maxOutputBytes = 64 * 1024);

// A started program that this process may watch and must reap.
class ChildProcess {
public:
    // Takes a child of this process that nobody has waited for yet.
    explicit ChildProcess(pid_t pid);
    // Closes the pidfd and reaps the child when it has ended; one still running runs on.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Readable once the child has ended; -1 where the kernel offers no pidfd.
    int pidfd() const { return pidfd_; }

    // Reaps the child if it has ended (never blocks); true once it has been reaped.
    [[nodiscard]] bool Reap();
    bool ended() const { return reaped_; }

private:
    pid_t pid_;
    int pidfd_ = -1;
    bool reaped_ = false;
};

// Starts argv (argv[0] found through PATH) in `workingFolder` with standard input on /dev/null
// and none of this process's other descriptors but standard output and error; not waited for.
// nullptr when it could not be started.
[[nodiscard]] std::unique_ptr<ChildProcess> StartProcess(const std::vector<std::string>& argv,
                                                         const std::string& workingFolder);

} // namespace kestrum::core
