// Every program, started as a user starts it, is undumpable with no core size left, and so is every program of
// ours it starts in turn; the helpers it starts (shells, desktop tools) inherit the core size of 0. The preloaded
// probe reports each process's settings as it ends.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "platform/named_mutex.h"
#include "tests/support/fresh_user.h"

extern char** environ;

namespace kestrum::test {
namespace {

namespace fs = std::filesystem;

// The programs' exit status is not the point here; each run ends by itself quickly.
struct ProgramRun {
    const char* program;
    std::vector<std::string> arguments;

    friend void PrintTo(const ProgramRun& run, std::ostream* out) { *out << run.program; }
};

class UndumpableTest : public FreshUserTest, public ::testing::WithParamInterface<ProgramRun> {
protected:
    // Runs the program to its end with the probe preloaded; the probe's lines, one per process.
    std::vector<std::string> RunProbed(const ProgramRun& run, pid_t& started) {
        const fs::path report = user.root() / "dump-settings.txt";
        user.setEnv("LD_PRELOAD", KESTRUM_DUMPABLE_PROBE_LIBRARY);
        user.setEnv("KESTRUM_DUMPABLE_PROBE", report.string());
        user.setEnv("QT_QPA_PLATFORM", "offscreen");
        user.setEnv("DISPLAY", std::nullopt);
        user.setEnv("WAYLAND_DISPLAY", std::nullopt);
        const fs::path program = fs::path(KESTRUM_PROGRAM_FOLDER).parent_path() / run.program;
        std::vector<std::string> words{program.string()};
        words.insert(words.end(), run.arguments.begin(), run.arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        started = 0;
        EXPECT_EQ(posix_spawn(&started, argv[0], nullptr, nullptr, argv.data(), environ), 0) << argv[0];
        int status = 0;
        EXPECT_EQ(waitpid(started, &status, 0), started);
        user.setEnv("LD_PRELOAD", std::nullopt);
        std::vector<std::string> lines;
        std::ifstream in(report);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
};

TEST_P(UndumpableTest, EveryProcessIsUndumpableWithNoCoreSize) {
    // A drop target that finds another one at its login ends at once.
    platform::NamedMutex target;
    platform::NamedMutex login;
    ASSERT_EQ(target.Create(u"KESTRUM_TARGET", true), platform::MutexCreateResult::kCreated);
    ASSERT_EQ(login.Create(u"KESTRUM_LOGIN", true), platform::MutexCreateResult::kCreated);
    pid_t started = 0;
    const std::vector<std::string> lines = RunProbed(GetParam(), started);
    ASSERT_FALSE(lines.empty()) << "the probe reported nothing";
    const std::set<std::string> ours{"kestrum",        "kestrum_target",  "KestrumUpdateTool",
                                     "KestrumUpdates", "kestrum-msiexec", "kestrum-shellhost"};
    bool startedReported = false;
    for (const std::string& line : lines) {
        std::istringstream fields(line);
        pid_t pid = 0;
        std::string exe;
        fields >> pid >> exe;
        startedReported = startedReported || pid == started;
        const bool isOurs = ours.contains(fs::path(exe).filename().string());
        EXPECT_TRUE(line.ends_with(isOurs ? " dumpable 0 core 0 0" : " core 0 0")) << line;
    }
    EXPECT_TRUE(startedReported) << "no report of the started process";
}

INSTANTIATE_TEST_SUITE_P(Programs, UndumpableTest,
                         ::testing::Values(ProgramRun{"app/kestrum", {"/nosuch"}}, ProgramRun{"app/kestrum_target", {}},
                                           ProgramRun{"app/kestrum-shellhost", {}},
                                           ProgramRun{"update/KestrumUpdateTool", {}},
                                           ProgramRun{"update/kestrum-msiexec", {}},
                                           ProgramRun{"update/KestrumUpdates", {}}),
                         [](const auto& info) {
                             std::string name = fs::path(info.param.program).filename().string();
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
} // namespace kestrum::test
