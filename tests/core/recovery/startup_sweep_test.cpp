// The sweep's treatment of what a killed temporary view left, of the change of group's folder, and
// of journals it did not write.
#include <sys/stat.h>

#include "core/engine/job_journal.h"
#include "core/engine/recovered_copies.h"
#include "core/recovery/startup_sweep.h"
#include "core/tempview/temp_view_session.h"
#include "platform/file_times.h"
#include "tests/core/regroup/regroup_fixture.h"

namespace kestrum::core::test {
namespace {

using Tree = std::map<std::string, std::string>;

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

// A journal of a job of a process that no longer runs, with the lines given.
void PlantJournal(const fs::path& data, const std::string& lines, std::uint64_t size = 0) {
    const fs::path job = data / "Work" / "job-0123456789ab";
    fs::create_directories(job);
    WriteFile(job / "journal", "kind lock\nowner 2147483000 1\n" + lines);
    if (size != 0) {
        fs::resize_file(job / "journal", size);
    }
}

std::string Inode(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
}

TEST_F(StartupSweepTest, PlantedJournalTouchesNothingOutsideTheHiddenNamesOfItsJob) {
    const fs::path victim = user.home() / "victim";
    const Tree kept = {{"notes.txt", "mine"},
                       {".KSEold", "hidden but another folder's"},
                       {"tree/a.txt", "a"},
                       {".KSDtree/b.txt", "b"}};
    const auto plant = [&] {
        fs::remove_all(victim);
        for (const auto& [name, content] : kept) {
            WriteFile(victim / name, content);
        }
    };
    const std::string v = victim.string();
    struct Case {
        const char* name;
        std::string lines;
    };
    const Case cases[] = {
        {"an aside that is no hidden name", "item " + v + "/moved.txt\naside " + v + "/notes.txt\n"},
        {"temporaries outside", "item " + docs.string() + "/a.kvt\ntemp " + v + "/tree\ntemp " + v + "/notes.txt\n"},
        {"a hidden name in another folder", "item " + docs.string() + "/a.kvt\ntemp " + v + "/.KSEold\n"},
        {"a hidden name reached through ..",
         "item " + v + "/tree/x\ntemp " + v + "/tree/../.KSEold\naside " + v + "/tree/../.KSEold\n"},
        {"a relative item", "item victim/x\ntemp victim/.KSEold\n"},
        {"a removal of a folder that is no hidden name", "item " + v + "/t\nremove {tree} " + v + "/tree\n"},
        {"a removal of a hidden folder the job did not record", "item " + v + "/tree\nremove 1 2 " + v + "/.KSDtree\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plant();
        std::string lines = c.lines;
        if (const std::size_t at = lines.find("{tree}"); at != std::string::npos) {
            lines.replace(at, 6, Inode(victim / "tree"));
        }
        PlantJournal(data(), lines);
        RunStartupSweep();
        Tree now;
        for (const auto& entry : fs::recursive_directory_iterator(victim)) {
            if (entry.is_regular_file()) {
                now[fs::relative(entry.path(), victim).string()] = ReadFile(entry.path());
            }
        }
        EXPECT_EQ(now, kept);
        EXPECT_TRUE(Names(data() / "Work").empty());
    }

    // The sweep still finishes what a job of its own left: a hidden removal it recorded, a partial
    // copy beside the item.
    plant();
    PlantJournal(data(), "item " + v + "/tree\nremove " + Inode(victim / ".KSDtree") + " " + v + "/.KSDtree\ntemp " +
                             v + "/.KSPpartial.tmp\n");
    WriteFile(victim / ".KSPpartial.tmp", "half");
    RunStartupSweep();
    EXPECT_FALSE(fs::exists(victim / ".KSDtree"));
    EXPECT_FALSE(fs::exists(victim / ".KSPpartial.tmp"));
    EXPECT_EQ(ReadFile(victim / "notes.txt"), "mine");
}

TEST_F(StartupSweepTest, OversizedJournalIsNotObeyed) {
    WriteFile(docs / ".KSPpartial.tmp", "not the sweep's to judge");
    PlantJournal(data(), "item " + docs.string() + "/a.kvt\ntemp " + docs.string() + "/.KSPpartial.tmp\n",
                 kMaxJournalBytes + 1);
    RunStartupSweep();
    EXPECT_TRUE(fs::exists(docs / ".KSPpartial.tmp"));
    EXPECT_TRUE(Names(data() / "Work").empty());
}

} // namespace
} // namespace kestrum::core::test
