// The sweep's treatment of what a killed temporary view left, and of the change of group's folder.
#include "core/engine/job_journal.h"
#include "core/engine/recovered_copies.h"
#include "core/recovery/startup_sweep.h"
#include "core/tempview/temp_view_session.h"
#include "platform/file_times.h"
#include "tests/core/regroup/regroup_fixture.h"

namespace kestrum::core::test {
namespace {

class StartupSweepTest : public RegroupTest {
protected:
    // TempView as a killed view left it: the copy, and a journal that recorded the copy's time at
    // the last write-back.
    fs::path LeftoverView(bool editedSince) {
        const fs::path view = data() / "TempView";
        fs::create_directories(view);
        const fs::path copy = view / "report.txt";
        WriteFile(copy, "copy");
        WriteFile(view / ".~lock.report.txt#", "viewer's lock file");
        platform::FileTimes times;
        EXPECT_EQ(platform::ReadFileTimes(U(copy), times), platform::FileResult::Ok);
        JobJournal journal;
        EXPECT_TRUE(journal.Begin(U(view), kViewJournalKind));
        EXPECT_TRUE(journal.AddTemporary(U(copy)));
        EXPECT_TRUE(journal.SetNote(ViewTimeText(times.lastWrite)));
        if (editedSince) {
            ::utimbuf later{2'000'000'000, 2'000'000'000};
            ::utime(copy.c_str(), &later);
        }
        return copy;
    }
};

TEST_F(StartupSweepTest, EditedViewCopyIsKeptAndAnnouncedOnce) {
    LeftoverView(true);
    RunStartupSweep();
    EXPECT_FALSE(fs::exists(data() / "TempView"));
    const std::vector<std::u16string> kept = TakeUnannouncedCopies();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(fs::path(platform::ToUtf8(kept[0]))), "copy");
    EXPECT_EQ(fs::path(platform::ToUtf8(kept[0])).parent_path(), data() / "Recovered");
    EXPECT_EQ(fs::status(data() / "Recovered").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(TakeUnannouncedCopies().empty());

    // A second copy of the same name does not replace the first.
    LeftoverView(true);
    RunStartupSweep();
    EXPECT_EQ(TakeUnannouncedCopies().size(), 1u);
    EXPECT_EQ(Names(data() / "Recovered").size(), 2u);
}

TEST_F(StartupSweepTest, CopyTheLockedFileHoldsGoesWithTheRest) {
    LeftoverView(false);
    fs::create_directories(data() / "ChGp");
    WriteFile(data() / "ChGp" / "plain.txt", "plain copy of a change");
    RunStartupSweep();
    EXPECT_FALSE(fs::exists(data() / "TempView"));
    EXPECT_FALSE(fs::exists(data() / "ChGp" / "plain.txt"));
    EXPECT_TRUE(TakeUnannouncedCopies().empty());
}

} // namespace
} // namespace kestrum::core::test
