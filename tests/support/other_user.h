// Another real user of the machine, for what such a user can do to a folder shared with the user the
// tests run as: KESTRUM_OTHER_USER names it, `sudo -n -u` runs its commands, and KESTRUM_TEAM_GROUP is
// a group both are in. Tests that need it skip, with the reason, when it cannot be used.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrum::test {

// Why the other user cannot be used (no KESTRUM_OTHER_USER, sudo refused); empty when it can.
std::string OtherUserUnavailable();

// Runs argv as the other user (no shell); true when it exits with 0.
bool RunAsOtherUser(const std::vector<std::string>& argv);

// A folder both users may write in that is neither sticky nor world-writable, as a team folder is:
// in the system's temporary folder, group KESTRUM_TEAM_GROUP, mode 2770. Removed, with everything
// the other user put there, when the object goes.
class TeamFolder {
public:
    TeamFolder();
    ~TeamFolder();
    TeamFolder(const TeamFolder&) = delete;
    TeamFolder& operator=(const TeamFolder&) = delete;

    // Empty when it could not be made.
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace kestrum::test
