// Child programs get their arguments as given and none of our descriptors; the real watch sees
// folder writes, the viewer's end and a stop; a holder is found among the processes' descriptors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "core/tempview/child_process.h"
#include "core/tempview/file_holders.h"
#include "core/tempview/watch_events.h"
#include "platform/text.h"
#include "platform/unique_fd.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh user and a "view" folder under its root, made in SetUp before the body
// runs.
class ProcessWatchTest : public kestrum::test::FreshUserTest {
protected:
    fs::path folder() const { return user.root() / "view"; }
    void SetUp() override { fs::create_directories(folder()); }
};

// Waits on a condition that another process brings about; bounded so that a fault fails the test.
template <typename Condition> bool Eventually(Condition condition) {
    // 2000 tries 5 ms apart cap the wait at about ten seconds, plus the time the condition itself
    // takes.
    for (int i = 0; i < 2000; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST_F(ProcessWatchTest, ArgumentsReachTheProgramUntouched) {
    const std::string tricky = "a b;$(touch pwned)`x`'q'\"*";
    // printf prints the tricky text through %s, so the output equals it only if no shell split,
    // expanded or ran any part of it.
    const CapturedRun run = RunAndCapture({"printf", "%s|%s", tricky, "--second"});
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, tricky + "|--second");
    // The path is relative: had a shell run the command substitution, touch would have made this
    // file in the working directory.
    EXPECT_FALSE(fs::exists("pwned"));

    // The child's exit status comes back as exitCode. A program that cannot start reports ran as
    // false instead.
    EXPECT_EQ(RunAndCapture({"sh", "-c", "exit 3"}).exitCode, 3);
    EXPECT_FALSE(RunAndCapture({"kestrum-no-such-program"}).ran);
    // The second argument caps what is captured: head writes 100000 bytes but only 10 are expected
    // kept.
    EXPECT_EQ(RunAndCapture({"head", "-c", "100000", "/dev/zero"}, 10).output.size(), 10u);
}

TEST_F(ProcessWatchTest, ChildrenGetNoOtherDescriptorsAndTheirFolder) {
    platform::UniqueFd open(::open((user.root() / "secret").c_str(), O_CREAT | O_RDWR, 0600));
    ASSERT_TRUE(open.IsOpen());
    constexpr int kLeak = 57;
    ASSERT_EQ(::dup2(open.Get(), kLeak), kLeak); // dup2 leaves the copy inheritable
    // Owning the copy closes descriptor 57 when the test ends.
    platform::UniqueFd leak(kLeak);
    const CapturedRun listing = RunAndCapture({"ls", "/proc/self/fd"});
    ASSERT_TRUE(listing.ran);
    // ls lists its own open descriptors, so the absence of 57 shows the inheritable copy did not
    // reach the child.
    EXPECT_EQ(listing.output.find("57"), std::string::npos) << listing.output;

    // pwd writes the child's working directory into "here", which lands in that same directory.
    std::unique_ptr<ChildProcess> child = StartProcess({"sh", "-c", "pwd > here"}, folder().string());
    ASSERT_TRUE(child);
    // The child runs on its own, so Reap is polled until it reports the child finished.
    ASSERT_TRUE(Eventually([&] { return child->Reap(); }));
    std::ifstream here(folder() / "here");
    std::string line;
    std::getline(here, line);
    // Both sides are compared canonically, because the folder's path may pass through symbolic
    // links that pwd prints resolved.
    EXPECT_EQ(fs::path(line), fs::canonical(folder()));
    // StartProcess reports a program that cannot start as a null pointer.
    EXPECT_FALSE(StartProcess({"kestrum-no-such-program"}, folder().string()));
}

TEST_F(ProcessWatchTest, AViewerThatEndsAtOnceHandedTheFileOn) {
    // "true" exits at once, so a hand-off is expected within a few quiet seconds.
    std::unique_ptr<ChildProcess> viewer = StartProcess({"true"}, folder().string());
    ASSERT_TRUE(viewer);
    std::unique_ptr<WatchEvents> events = WatchFolderAndViewer(platform::FromUtf8(folder().string()), viewer.get());
    WatchEvent event = WatchEvent::QuietSecond;
    // Reads up to three events and stops at the first one that is not QuietSecond.
    for (int i = 0; i < 3 && event == WatchEvent::QuietSecond; ++i) {
        event = events->Next();
    }
    EXPECT_EQ(event, WatchEvent::ViewerHandedOff);
}

TEST_F(ProcessWatchTest, RealWatchSeesWritesTheViewersEndAndAStop) {
    std::unique_ptr<ChildProcess> viewer = StartProcess({"sleep", "30"}, folder().string());
    ASSERT_TRUE(viewer);
    std::unique_ptr<WatchEvents> events =
        WatchFolderAndViewer(platform::FromUtf8(folder().string()), viewer.get(), std::chrono::milliseconds(0));

    // A new file written in the watched folder is expected as the very next event.
    std::ofstream(folder() / "copy.txt") << "saved";
    EXPECT_EQ(events->Next(), WatchEvent::FolderChanged);

    ::kill(viewer->pid(), SIGTERM);
    WatchEvent event = WatchEvent::QuietSecond;
    // The end caused by SIGTERM may follow some quiet seconds, so up to 30 events are read until
    // ViewerEnded.
    for (int i = 0; i < 30 && event != WatchEvent::ViewerEnded; ++i) {
        event = events->Next();
    }
    EXPECT_EQ(event, WatchEvent::ViewerEnded);
    EXPECT_TRUE(viewer->ended());
    // Once the viewer has ended, the watch keeps reporting quiet seconds rather than stopping by
    // itself.
    EXPECT_EQ(events->Next(), WatchEvent::QuietSecond);

    // Stop comes from another thread, and after it every Next, repeated, returns Stopped.
    std::thread stopper([&] { events->Stop(); });
    stopper.join();
    EXPECT_EQ(events->Next(), WatchEvent::Stopped);
    EXPECT_EQ(events->Next(), WatchEvent::Stopped);
}

TEST_F(ProcessWatchTest, HolderIsFoundAmongOpenDescriptors) {
    const fs::path file = folder() / "copy.txt";
    std::ofstream(file) << "text";
    const std::u16string path = platform::FromUtf8(file.string());
    EXPECT_FALSE(IsFileOpenElsewhere(path));
    {
        // Our own descriptors do not count: the view never holds its copy.
        platform::UniqueFd own(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_FALSE(IsFileOpenElsewhere(path));
    }
    // tail -f keeps the file open in another process.
    std::unique_ptr<ChildProcess> holder = StartProcess({"tail", "-f", file.string()}, folder().string());
    ASSERT_TRUE(holder);
    // Polled, since tail opens the file only some time after it starts.
    EXPECT_TRUE(Eventually([&] { return IsFileOpenElsewhere(path); }));
    // Found by the file itself, not by its name.
    fs::rename(file, folder() / "renamed.txt");
    EXPECT_TRUE(IsFileOpenElsewhere(platform::FromUtf8((folder() / "renamed.txt").string())));
    ::kill(holder->pid(), SIGTERM);
    ASSERT_TRUE(Eventually([&] { return holder->Reap(); }));
    // Once tail is ended and reaped, no process holds the renamed file.
    EXPECT_FALSE(IsFileOpenElsewhere(platform::FromUtf8((folder() / "renamed.txt").string())));
}

TEST_F(ProcessWatchTest, ProgramWorkingInTheFolderIsSeen) {
    const std::u16string path = platform::FromUtf8(folder().string());
    EXPECT_FALSE(IsFolderInUseElsewhere(path));
    // What a viewer that handed the file on leaves: a program started in the view's folder.
    std::unique_ptr<ChildProcess> worker = StartProcess({"sleep", "30"}, folder().string());
    ASSERT_TRUE(worker);
    // Another process's working directory inside the folder counts as the folder being in use.
    EXPECT_TRUE(Eventually([&] { return IsFolderInUseElsewhere(path); }));
    ::kill(worker->pid(), SIGTERM);
    ASSERT_TRUE(Eventually([&] { return worker->Reap(); }));
    EXPECT_FALSE(IsFolderInUseElsewhere(path));
}

} // namespace
} // namespace kestrum::core::test
