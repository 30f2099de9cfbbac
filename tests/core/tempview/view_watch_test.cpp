// The watch's decisions for the ways viewers behave: holding the file, saving and exiting, saving
// between two quiet checks, failing write-backs and an end from outside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tempview/view_watch.h"

namespace kestrum::core::test {
namespace {

using E = WatchEvent;
using S = WatchStep;
using O = WriteBackOutcome;

// The copy's last-write time as the check sees it; 0 is the time right after the decryption.
constexpr int kMissing = -1;

// One event with the copy state the check would see and the step expected back; reply is passed to
// WriteBackDone after a WriteBack step.
struct Step {
    E event;
    S expected;
    int lastWrite = 0; // kMissing: the copy is gone
    bool held = false;
    O reply = O::Written; // for a WriteBack step
};

// watchingViewer goes to the ViewWatch constructor. The end fields are checked against the copy
// state of the final step.
struct WatchCase {
    const char* name;
    bool watchingViewer;
    std::vector<Step> steps;
    S finalCheck;      // FinalCheck on the last copy state
    bool unsavedAtEnd; // HasUnsavedEdits on it, before any final write-back
};

// Adds 1000, so Time(0) is 1000 and Time(2) is 1002, keeping every test time ordered as t is.
platform::FileTime Time(int t) {
    return platform::FileTime{static_cast<std::uint64_t>(1000 + t)};
}

// A missing copy is neither readable nor held and gets a default FileTime.
ViewFileState File(int lastWrite, bool held) {
    ViewFileState file;
    file.exists = lastWrite != kMissing;
    file.readable = file.exists;
    file.held = file.exists && held;
    file.lastWrite = file.exists ? Time(lastWrite) : platform::FileTime{};
    return file;
}

// A copy time above 0 is a save. In these cases Stopped ends at once and leaves any write-back
// still due to FinalCheck. Failed and NotRun replies both leave the edit unsaved, but Failed is
// not retried until a later save.
const WatchCase kCases[] = {
    {"ViewerHoldsTheFile",
     true,
     {
         {E::QuietSecond, S::NoteHeld, 0, true},
         {E::FolderChanged, S::Wait, 1, true},
         {E::QuietSecond, S::Wait, 1, true}, // saved while held: nothing written back yet
         {E::QuietSecond, S::Wait, 1, true},
         {E::QuietSecond, S::WriteBack, 1, false}, // released
         {E::QuietSecond, S::Wait, 1, false},
         {E::QuietSecond, S::End, 1, false},
     },
     S::Wait,
     false},
    {"EditorSavesAndExits",
     true,
     {
         {E::FolderChanged, S::Wait, 1},
         {E::FolderChanged, S::Wait, 1},
         {E::QuietSecond, S::WriteBack, 1},
         {E::QuietSecond, S::Wait, 1}, // the editor still runs: no end however quiet
         {E::QuietSecond, S::Wait, 1},
         {E::QuietSecond, S::Wait, 1},
         {E::FolderChanged, S::Wait, 2},
         {E::QuietSecond, S::WriteBack, 2},
         {E::ViewerEnded, S::Wait, 2},
         {E::QuietSecond, S::Wait, 2},
         {E::QuietSecond, S::End, 2},
     },
     S::Wait,
     false},
    // A single-instance editor's launcher ends at once: the view writes back every save and never ends by
    // itself, as the running editor still shows the copy.
    {"LauncherHandedTheFileOn",
     true,
     {
         {E::ViewerHandedOff, S::NoteHandedOff, 0},
         {E::QuietSecond, S::Wait, 0},
         {E::QuietSecond, S::Wait, 0},
         {E::QuietSecond, S::Wait, 0},
         {E::FolderChanged, S::Wait, 1},
         {E::QuietSecond, S::WriteBack, 1},
         {E::QuietSecond, S::Wait, 1},
         {E::QuietSecond, S::Wait, 1},
         {E::Stopped, S::End, 1},
     },
     S::Wait,
     false},
    {"QuickViewerThatSavedIsDone",
     true,
     {
         {E::ViewerHandedOff, S::Wait, 1},
         {E::QuietSecond, S::WriteBack, 1},
         {E::QuietSecond, S::Wait, 1},
         {E::QuietSecond, S::End, 1},
     },
     S::Wait,
     false},
    {"WriteBackBetweenTwoQuietChecks",
     false,
     {
         {E::QuietSecond, S::Wait, 0},
         {E::QuietSecond, S::WriteBack, 1},
         {E::QuietSecond, S::End, 1},
     },
     S::Wait,
     false},
    {"HoldClearsTheQuietMark",
     false,
     {
         {E::QuietSecond, S::Wait, 0},
         {E::QuietSecond, S::Wait, 0, true},
         {E::QuietSecond, S::Wait, 0},
         {E::QuietSecond, S::End, 0},
     },
     S::Wait,
     false},
    {"FailedWriteBackIsNotRetriedButNotTakenAsWritten",
     true,
     {
         {E::QuietSecond, S::WriteBack, 1, false, O::Failed},
         {E::QuietSecond, S::Wait, 1},
         {E::ViewerEnded, S::Wait, 1},
         {E::QuietSecond, S::Wait, 1},
         {E::QuietSecond, S::End, 1},
     },
     S::Wait,
     true},
    {"LaterSaveAfterAFailureIsTriedAgain",
     false,
     {
         {E::QuietSecond, S::WriteBack, 1, false, O::Failed},
         {E::QuietSecond, S::WriteBack, 2, false, O::Written},
         {E::QuietSecond, S::Wait, 2},
         {E::QuietSecond, S::End, 2},
     },
     S::Wait,
     false},
    {"StopDuringAWriteBackLeavesItToTheFinalCheck",
     true,
     {
         {E::QuietSecond, S::WriteBack, 1, false, O::NotRun},
         {E::Stopped, S::End, 1},
     },
     S::WriteBack,
     true},
    {"SaveJustBeforeAStop",
     true,
     {
         {E::FolderChanged, S::Wait, 1},
         {E::Stopped, S::End, 1},
     },
     S::WriteBack,
     true},
    {"MissingCopyCountsAsUnchanged",
     false,
     {
         {E::QuietSecond, S::Wait, kMissing},
         {E::QuietSecond, S::End, kMissing},
     },
     S::Wait,
     false},
};

void PrintTo(const WatchCase& c, std::ostream* out) {
    *out << c.name;
}

class ViewWatchCases : public ::testing::TestWithParam<WatchCase> {};

TEST_P(ViewWatchCases, Steps) {
    const WatchCase& c = GetParam();
    // The watch starts from the copy's time right after decryption, so a row with lastWrite above
    // 0 is a save.
    ViewWatch watch(c.watchingViewer, Time(0));
    ViewFileState last = File(0, false);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        last = File(step.lastWrite, step.held);
        const S got = watch.OnEvent(
            step.event, (step.event == E::QuietSecond || step.event == E::ViewerHandedOff) ? last : ViewFileState{});
        ASSERT_EQ(got, step.expected) << "step " << i;
        // Every WriteBack step is answered with the row's reply, as the host would answer it.
        if (got == S::WriteBack) {
            watch.WriteBackDone(step.reply);
        }
    }
    // HasUnsavedEdits is checked before FinalCheck, and a final WriteBack is not answered here.
    EXPECT_EQ(watch.HasUnsavedEdits(last), c.unsavedAtEnd);
    EXPECT_EQ(watch.FinalCheck(last), c.finalCheck);
}

INSTANTIATE_TEST_SUITE_P(Viewers, ViewWatchCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without any event, time 3 is newer than 0, so FinalCheck asks for a write-back. Once answered
// with either outcome it asks no more, but only Failed leaves the edits counted as unsaved.
TEST(ViewWatch, FinalWriteBackDecidesWhatIsUnsaved) {
    for (const O outcome : {O::Written, O::Failed}) {
        ViewWatch watch(true, Time(0));
        ASSERT_EQ(watch.FinalCheck(File(3, false)), S::WriteBack);
        watch.WriteBackDone(outcome);
        EXPECT_EQ(watch.HasUnsavedEdits(File(3, false)), outcome == O::Failed);
        EXPECT_EQ(watch.FinalCheck(File(3, false)), S::Wait);
    }
}

} // namespace
} // namespace kestrum::core::test
