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

// Reuses RegroupTest's fresh user, data folder and group table, and adds LeftoverView to build
// what a temporary view leaves when its process is killed between write-backs.
class StartupSweepTest : public RegroupTest {
protected:
    // TempView as a killed view left it: the copy, and a journal that recorded the copy's time at
    // the last write-back.
    fs::path LeftoverView(bool editedSince) {
        const fs::path view = data() / "TempView";
        fs::create_directories(view);
        const fs::path copy = view / "report.txt";
        WriteFile(copy, "copy");
        // A viewer's lock file beside the copy; both tests below expect the sweep to remove the
        // whole TempView folder with it, whether or not the copy is kept.
        WriteFile(view / ".~lock.report.txt#", "viewer's lock file");
        platform::FileTimes times;
        // The copy's times are read before the journal is written, so the note holds the write
        // time the copy has right after it was made.
        EXPECT_EQ(platform::ReadFileTimes(U(copy), times), platform::FileResult::Ok);
        JobJournal journal;
        EXPECT_TRUE(journal.Begin(U(view), kViewJournalKind));
        EXPECT_TRUE(journal.AddTemporary(U(copy)));
        // The note is the only record of that time; the two tests show the sweep telling the cases
        // apart by it: a copy whose time still matches is dropped, one whose time moved on is kept
        // and announced.
        EXPECT_TRUE(journal.SetNote(ViewTimeText(times.lastWrite)));
        // Sets both times to 2,000,000,000 seconds after the epoch, a time other than the one just
        // noted, as if the copy had been saved after the last write-back.
        if (editedSince) {
            ::utimbuf later{2'000'000'000, 2'000'000'000};
            ::utime(copy.c_str(), &later);
        }
        return copy;
    }
};

// A kept copy goes to Recovered under the data folder, whose permission bits are exactly
// owner_all, and TakeUnannouncedCopies hands each kept copy out once: the second call returns
// nothing.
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
    // Only the new copy is announced, while Recovered now holds two names, so the second copy was
    // saved under a name other than the first's.
    RunStartupSweep();
    EXPECT_EQ(TakeUnannouncedCopies().size(), 1u);
    EXPECT_EQ(Names(data() / "Recovered").size(), 2u);
}

// An unedited copy is not kept: the sweep removes TempView, copy and lock file included, removes a
// plain copy a change of group left in ChGp, and announces nothing.
TEST_F(StartupSweepTest, CopyTheLockedFileHoldsGoesWithTheRest) {
    LeftoverView(false);
    fs::create_directories(data() / "ChGp");
    WriteFile(data() / "ChGp" / "plain.txt", "plain copy of a change");
    RunStartupSweep();
    EXPECT_FALSE(fs::exists(data() / "TempView"));
    EXPECT_FALSE(fs::exists(data() / "ChGp" / "plain.txt"));
    EXPECT_TRUE(TakeUnannouncedCopies().empty());
}

// The stem of the planted job: its hidden names are ".KS", a letter, then this.
constexpr const char* kStem = "s7em0001";

// A journal of a job of a process that no longer runs, with the stem and the lines given.
void PlantJournal(const fs::path& data, const std::string& lines, std::uint64_t size = 0,
                  const std::string& stem = kStem) {
    const fs::path job = data / "Work" / "job-0123456789ab";
    fs::create_directories(job);
    // The first three lines form the header; the stem line is built from the argument, so a case
    // may give another stem, a malformed one or an empty one.
    WriteFile(job / "journal", "kind lock\nowner 2147483000 1\nstem " + stem + "\n" + lines);
    // A non-zero size resizes the journal to that many bytes, padding it with zero bytes past its
    // text; OversizedJournalIsNotObeyed uses this to pass kMaxJournalBytes.
    if (size != 0) {
        fs::resize_file(job / "journal", size);
    }
}

// Gives device and inode as "dev ino", the form a remove line carries before its path; lstat
// describes a link itself, not its target.
std::string Inode(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
}

// Eleven journals name paths in a victim folder outside their job's own hidden names; after each
// sweep the victim tree must be exactly as planted and the job folder gone from Work.
TEST_F(StartupSweepTest, PlantedJournalTouchesNothingOutsideTheHiddenNamesOfItsJob) {
    const fs::path victim = user.home() / "victim";
    const std::string stem = kStem;
    // Plain files mixed with hidden names that lack the job's stem or lie in a folder other than
    // the item's: the near misses a lax check of the journal would delete.
    const Tree kept = {{"notes.txt", "mine"},
                       {".KSEold", "hidden but another folder's"},
                       {".KSE" + stem + "old", "hidden with the job's stem but in another folder"},
                       {"tree/a.txt", "a"},
                       {".KSD" + stem + "tree/b.txt", "b"},
                       {".KSDtree/c.txt", "c"}};
    // Replants the tree before each case, so a file one case removed cannot decide a later case.
    const auto plant = [&] {
        fs::remove_all(victim);
        for (const auto& [name, content] : kept) {
            WriteFile(victim / name, content);
        }
    };
    const std::string v = victim.string();
    const std::string hiddenTree = v + "/.KSD" + stem + "tree";
    // Every hidden name here lacks the job's stem; the same lines serve the case of a journal
    // whose own stem differs.
    const std::string stemless =
        "item " + v + "/a.kvt\naside " + v + "/.KSEold\ntemp " + v + "/.KSEold\nremove {.KSDtree} " + v + "/.KSDtree\n";
    struct Case {
        const char* name;
        std::string lines;
        std::string stem = kStem;
    };
    const Case cases[] = {
        {"an aside that is no hidden name", "item " + v + "/moved.txt\naside " + v + "/notes.txt\n"},
        {"temporaries outside", "item " + docs.string() + "/a.kvt\ntemp " + v + "/tree\ntemp " + v + "/notes.txt\n"},
        {"a hidden name in another folder",
         "item " + docs.string() + "/a.kvt\ntemp " + v + "/.KSEold\ntemp " + v + "/.KSE" + stem + "old\n"},
        {"a hidden name reached through ..", "item " + v + "/tree/x\ntemp " + v + "/tree/../.KSE" + stem +
                                                 "old\naside " + v + "/tree/../.KSE" + stem + "old\n"},
        {"a relative item", "item victim/x\ntemp victim/.KSE" + stem + "old\n"},
        {"a removal of a folder that is no hidden name", "item " + v + "/t\nremove {tree} " + v + "/tree\n"},
        {"a removal of a hidden folder the job did not record", "item " + v + "/tree\nremove 1 2 " + hiddenTree + "\n"},
        {"hidden names beside the item without the job's stem", stemless},
        {"hidden names of another stem", stemless, "0ther5tm"},
        {"a journal without a sound stem", "item " + v + "/a.kvt\ntemp " + v + "/.KSEold\n", "old"},
        {"a journal without a stem", "item " + v + "/a.kvt\ntemp " + v + "/.KSEold\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plant();
        std::string lines = c.lines;
        // Placeholders become the identity of the folder as just replanted, so a remove line names
        // the real folder and the refusal has to come from its name or place, not from a stale
        // identity.
        for (const char* name : {"tree", ".KSDtree"}) {
            const std::string mark = std::string("{") + name + "}";
            if (const std::size_t at = lines.find(mark); at != std::string::npos) {
                lines.replace(at, mark.size(), Inode(victim / name));
            }
        }
        PlantJournal(data(), lines, 0, c.stem);
        RunStartupSweep();
        Tree now;
        // Only regular files are gathered, keyed by path relative to the victim; a removed,
        // altered or added file changes the map and fails the comparison.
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
    // This hidden tree carries the job's stem and lies in the item's folder with its current
    // identity recorded; the partial is named .KSP, the stem, then its own name, beside the item.
    const fs::path partial = victim / (".KSP" + stem + "partial.tmp");
    PlantJournal(data(), "item " + v + "/tree\nremove " + Inode(hiddenTree) + " " + hiddenTree + "\ntemp " +
                             partial.string() + "\n");
    WriteFile(partial, "half");
    RunStartupSweep();
    // The job's two leftovers go, while notes.txt and the stemless .KSDtree in the same folder
    // stay.
    EXPECT_FALSE(fs::exists(hiddenTree));
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(ReadFile(victim / "notes.txt"), "mine");
    EXPECT_EQ(ReadFile(victim / ".KSDtree/c.txt"), "c");
}

// A journal one byte over kMaxJournalBytes is neither followed nor kept: the partial it names
// stays, and its job folder is still removed from Work.
TEST_F(StartupSweepTest, OversizedJournalIsNotObeyed) {
    const fs::path partial = docs / (std::string(".KSP") + kStem + "partial.tmp");
    WriteFile(partial, "not the sweep's to judge");
    PlantJournal(data(), "item " + docs.string() + "/a.kvt\ntemp " + partial.string() + "\n", kMaxJournalBytes + 1);
    RunStartupSweep();
    EXPECT_TRUE(fs::exists(partial));
    EXPECT_TRUE(Names(data() / "Work").empty());
}

} // namespace
} // namespace kestrum::core::test
