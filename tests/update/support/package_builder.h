// Small installer packages for tests: fake programs that log how they were started, laid out and zipped
// as the real package is, and the installer program run as a child.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kestrum::update::test {

struct TestPackage {
    std::string productCode;
    std::string version;
    std::string upgradeCode = "{8B5D1F2A-3C64-4E97-B0A8-71D2E9F54C13}";
    // Text of each fake program; every one appends "<name> <arguments>" to $HOME/actions.log, and exits 1
    // when that line is $KESTRUM_TEST_FAILING_ACTION.
    std::vector<std::string> launchers{"kestrum"};
    bool withManifest = true;
    // More [Data] entries: a path below share/ and its text.
    std::vector<std::pair<std::string, std::string>> moreData = {};
    // The drop target's sign-in entry, as the package of the build carries it.
    bool withAutostart = false;
};

// Builds the package in `folder` and returns its path.
std::filesystem::path BuildPackage(const TestPackage& package, const std::filesystem::path& folder);

// The lines of $HOME/actions.log, empty when none.
std::vector<std::string> ActionLog(const std::filesystem::path& home);

// Runs kestrum-msiexec with the arguments (each one word) and gives the msiexec result of its exit status.
int RunMsiexec(const std::vector<std::string>& arguments);

// Runs a program with arguments and gives its exit status; its standard output goes to `output`.
int RunCapturing(const std::vector<std::string>& argv, std::string& output);

} // namespace kestrum::update::test
