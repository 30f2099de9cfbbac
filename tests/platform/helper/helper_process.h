// Runs the platform helper program as a second process of the same user (the test's environment) and
// talks to it line by line over its standard input and output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace kestrum::test {

class HelperProcess {
public:
    // Starts the helper with these arguments; started() is false when it could not be run.
    explicit HelperProcess(const std::vector<std::string>& args);
    // Closes its input, and kills it when it is still running.
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // Sends one command line; the newline is added.
    void Send(std::string_view line);
    // The next line of its output without the newline; empty at its end (or after a minute of silence, so
    // that a stuck helper fails the test instead of hanging it).
    std::string ReadLine();
    // Send, then ReadLine.
    std::string Ask(std::string_view line);

    // Waits for it to end: its exit status, or 128 + signal number when a signal ended it.
    int Wait();
    // Ends it at once, as a crash would, and reaps it.
    void Kill();

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string pending_;
};

} // namespace kestrum::test
