// Starting a program detached: its arguments as given, the caller's environment, not the caller's child.
#include "platform/process_start.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/fresh_user.h"

namespace kestrum::platform {
namespace {

namespace fs = std::filesystem;

// Polls every 10 ms for up to 10 seconds until the file exists and ends with "end\n", the line the
// script writes last, so a half-written record is never returned; on timeout it returns an empty
// string, and the size check below then fails and prints it.
std::string WaitForText(const fs::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(path)) {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            if (text.str().ends_with("end\n")) {
                return text.str();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

class ProcessStartTest : public kestrum::test::FreshUserTest {};

TEST_F(ProcessStartTest, RunsWithItsArgumentsAndTheCallersEnvironmentOutsideTheCaller) {
    const fs::path record = user.home() / "record.txt";
    const fs::path program = user.home() / "recorder";
    // Each argument is printed on its own line by printf '%s\n' "$@", so a blank or quote altered
    // on the way shows up as split or changed lines; then come the probe variable, the parent pid,
    // one line read from input, and "end".
    std::ofstream(program) << "#!/bin/sh\n{ printf '%s\\n' \"$@\"; echo \"$KESTRUM_PROBE\"; echo \"$PPID\"; read -r in;"
                              " echo \"in:$in\"; echo end; } > '"
                           << record.string() << "'\n";
    // owner_all gives read, write and execute to the owner only; without execute the start would
    // fail as in the next test.
    fs::permissions(program, fs::perms::owner_all);
    user.setEnv("KESTRUM_PROBE", "probe value");

    ASSERT_TRUE(StartDetachedProcess({program.string(), "/encrypt", "a b", "\"q\""}));
    const std::string text = WaitForText(record);
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> got;
    while (std::getline(lines, line)) {
        got.push_back(line);
    }
    // Seven lines: three arguments, the probe value, the parent pid, the "in:" line and "end".
    ASSERT_EQ(got.size(), 7u) << text;
    EXPECT_EQ(got[0], "/encrypt");
    EXPECT_EQ(got[1], "a b");
    EXPECT_EQ(got[2], "\"q\"");
    EXPECT_EQ(got[3], "probe value");
    // The parent pid seen by the program must not be this test's pid, so the program is not a
    // direct child of the caller.
    EXPECT_NE(got[4], std::to_string(::getpid()));
    // "in:" with nothing after it means the read got no text from its input.
    EXPECT_EQ(got[5], "in:");
}

TEST_F(ProcessStartTest, AProgramThatCannotRunIsAFailure) {
    const fs::path plain = user.home() / "not-a-program";
    std::ofstream(plain) << "text\n";
    EXPECT_FALSE(StartDetachedProcess({(user.home() / "missing").string()}));
    EXPECT_FALSE(StartDetachedProcess({plain.string()}));
    // A bare name with no folder is also expected to fail, as are an empty argument list, a
    // missing file and a file that is not executable.
    EXPECT_FALSE(StartDetachedProcess({"sh", "-c", "true"}));
    EXPECT_FALSE(StartDetachedProcess({}));
}

} // namespace
} // namespace kestrum::platform
