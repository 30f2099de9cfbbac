/*
 * Runs commands as a second account through `sudo -n -u` and builds a group-shared folder for
 * tests that involve both accounts. Commands are spawned directly with posix_spawnp, which
 * searches PATH and passes on this process's environment. A command counts as success only on exit
 * status 0. OtherUserUnavailable returns the first reason it finds, checking the two variables and
 * then a trial run of `true`.
 */
#include "tests/support/other_user.h"

#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

extern char** environ;

namespace kestrum::test {

namespace {

// An unset variable and an empty one read alike, as an empty string.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    // args[0] is also the program looked up in PATH. The char pointers borrow from argv's strings,
    // which outlive the spawn.
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    // A wait broken by a signal is retried; any other error counts as failure.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    // A child ended by a signal is not a normal exit and counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::string OtherUserUnavailable() {
    if (Environment("KESTRUM_OTHER_USER").empty()) {
        return "KESTRUM_OTHER_USER names no second user (run the tests through scripts/test-as-user)";
    }
    if (Environment("KESTRUM_TEAM_GROUP").empty() || ::getgrnam(Environment("KESTRUM_TEAM_GROUP").c_str()) == nullptr) {
        return "KESTRUM_TEAM_GROUP names no group of both users";
    }
    if (!RunAsOtherUser({"true"})) {
        return "sudo -n -u " + Environment("KESTRUM_OTHER_USER") + " is refused";
    }
    return {};
}

bool RunAsOtherUser(const std::vector<std::string>& argv) {
    // `-n` makes sudo fail instead of asking for a password, and `--` ends sudo's own options so
    // that argv's first word is never read as one.
    std::vector<std::string> command = {"sudo", "-n", "-u", Environment("KESTRUM_OTHER_USER"), "--"};
    command.insert(command.end(), argv.begin(), argv.end());
    return Run(command);
}

TeamFolder::TeamFolder() {
    const group* team = ::getgrnam(Environment("KESTRUM_TEAM_GROUP").c_str());
    std::string name = "/tmp/kestrum-team-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so `name` holds the created path afterwards.
    if (team == nullptr || ::mkdtemp(name.data()) == nullptr) {
        return;
    }
    path_ = name;
    // A uid of -1 leaves the owner unchanged. Mode 02770 is setgid plus rwx for owner and group,
    // so new entries inherit the team group. On failure the folder goes again and path_ stays
    // empty.
    if (::chown(name.c_str(), static_cast<uid_t>(-1), team->gr_gid) != 0 || ::chmod(name.c_str(), 02770) != 0) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        path_.clear();
    }
}

TeamFolder::~TeamFolder() {
    if (path_.empty()) {
        return;
    }
    // What the other user made there may be closed to this one.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
        (void)RunAsOtherUser({"rm", "-rf", "--", entry.path().string()});
    }
    // After the other user's removals, what remains is removed as this user, with errors ignored.
    std::filesystem::remove_all(path_, ignored);
}

} // namespace kestrum::test
