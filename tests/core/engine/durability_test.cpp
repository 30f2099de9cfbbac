// What a lock or unlock leaves when things happen while it runs: a Cancel during the placement, a
// source changed while it is read, the modes of plain outputs, and the recovery of what an
// interrupted job recorded in its journal.
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/zip.h>

#include <functional>
#include <vector>

#include "core/archive/archive_writer.h"
#include "core/archive/folder_archiver.h"
#include "core/engine/job_folder.h"
#include "core/engine/job_journal.h"
#include "engine_fixture.h"

namespace kestrum::core::test {
namespace {

// Runs a job with a step hook that calls `onStep` once at the first step of the chosen point.
class HookedHost : public ProgressHost {
public:
    HookedHost(platform::FaultPoint point, std::function<void(const ProgressJob&)> onStep)
        : point_(point), onStep_(std::move(onStep)) {}
    int RunJob(const ProgressJob& job) override {
        current_ = this;
        job_ = &job;
        platform::SetStepHook([](platform::FaultPoint point) {
            if (current_ != nullptr && point == current_->point_ && !current_->fired_) {
                current_->fired_ = true;
                current_->onStep_(*current_->job_);
            }
        });
        const int result = inner_.RunJob(job);
        platform::SetStepHook(nullptr);
        current_ = nullptr;
        return result;
    }
    bool fired() const { return fired_; }

private:
    static inline HookedHost* current_ = nullptr;
    kestrum::test::FakeProgressHost inner_;
    platform::FaultPoint point_;
    std::function<void(const ProgressJob&)> onStep_;
    const ProgressJob* job_ = nullptr;
    bool fired_ = false;
};

class DurabilityTest : public EngineTest {};

TEST_F(DurabilityTest, CancelDuringThePlacementNeverDeletesTheSource) {
    WriteFile(docs / "report.txt", Content(4000, 'c'));
    HookedHost cancelling(platform::FaultPoint::Rename, [](const ProgressJob& job) { job.cancel(); });
    const int result = LockItem(ui, cancelling, U(docs / "report.txt"), kGroupId, 1);
    ASSERT_TRUE(cancelling.fired());
    EXPECT_TRUE(result == 0 || result == -15) << result;
    EXPECT_EQ(ReadFile(docs / "report.txt"), Content(4000, 'c'));
    EXPECT_TRUE(WorkFoldersEmpty());
}

TEST_F(DurabilityTest, SourceChangedWhileReadIsKept) {
    struct Case {
        const char* name;
        bool folder;
    };
    for (const Case& c : {Case{"file", false}, Case{"folder", true}}) {
        SCOPED_TRACE(c.name);
        const fs::path source = c.folder ? docs / "tree" : docs / "notes.txt";
        const fs::path changed = c.folder ? source / "a.txt" : source;
        WriteFile(changed, Content(3000, 'n'));
        // A line appended, or a file added to the folder, while the lock writes its work copy.
        HookedHost appending(platform::FaultPoint::Write, [&](const ProgressJob&) {
            WriteFile(c.folder ? source / "added.txt" : changed, Content(3000, 'n') + "more");
        });
        EXPECT_EQ(LockItem(ui, appending, U(source), kGroupId, 1), -84);
        ASSERT_TRUE(appending.fired());
        EXPECT_TRUE(fs::exists(c.folder ? docs / "tree.kvc" : docs / "notes_txt.kvt"));
        EXPECT_TRUE(fs::exists(c.folder ? source / "added.txt" : changed));
        ShowLockResult(ui);
        EXPECT_EQ(ui.MessageIds().back(), 400);
    }
}

TEST_F(DurabilityTest, ReadingTheSourceNeverRewindsItsLastWrite) {
    WriteFile(docs / "keep.txt", "content");
    SetTimes(docs / "keep.txt", 1000000, 2000000);
    SetSetting(u"delPlain", 1);
    // A save lands while the lock reads: its newer time must stay, or a watch would miss it.
    HookedHost saving(platform::FaultPoint::Write,
                      [&](const ProgressJob&) { SetTimes(docs / "keep.txt", 3000000, 4000000); });
    const int locked = LockItem(ui, saving, U(docs / "keep.txt"), kGroupId, 1);
    EXPECT_EQ(locked, -84) << "the save counts as a change while the lock read";
    EXPECT_EQ(StampOf(docs / "keep.txt").write, 4000000);

    // Left alone, the access time the reading moved is set back and the last write untouched.
    WriteFile(docs / "calm.txt", "content");
    SetTimes(docs / "calm.txt", 1000000, 2000000);
    ASSERT_EQ(Lock(docs / "calm.txt"), 0);
    EXPECT_EQ(StampOf(docs / "calm.txt"), (Stamp{1000000, 2000000, false}));
}

TEST_F(DurabilityTest, UnlockedFilesGetTheUserDefaultMode) {
    const mode_t old = ::umask(027);
    const fs::path locked = LockedFile("report.txt", Content(100, 'm'), "report_txt.kvt");
    ASSERT_EQ(Unlock(locked), 0);
    struct stat st {};
    ASSERT_EQ(::stat((docs / "report.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ::umask(old);
}

// While a folder is unpacked beside its place, no other user may look into it; once placed it has the
// user's default mode.
TEST_F(DurabilityTest, UnpackedFolderIsPrivateUntilPlaced) {
    static fs::path watched;
    static std::vector<unsigned> stagingModes;
    const mode_t old = ::umask(022);
    WriteFile(docs / "tree" / "sub" / "a.txt", Content(5000, 'a'));
    ASSERT_EQ(Lock(docs / "tree"), 0);
    fs::remove_all(docs / "tree");
    watched = docs;
    stagingModes.clear();
    platform::SetStepHook([](platform::FaultPoint point) {
        if (point != platform::FaultPoint::Write) {
            return;
        }
        for (const auto& entry : fs::directory_iterator(watched)) {
            if (entry.path().filename().string().starts_with(".KSU")) {
                stagingModes.push_back(static_cast<unsigned>(entry.status().permissions()));
            }
        }
    });
    const int unlocked = Unlock(docs / "tree.kvc");
    platform::SetStepHook(nullptr);
    ::umask(old);
    ASSERT_EQ(unlocked, 0);
    ASSERT_FALSE(stagingModes.empty());
    for (const unsigned mode : stagingModes) {
        EXPECT_EQ(mode, 0700u);
    }
    EXPECT_EQ(static_cast<unsigned>(fs::status(docs / "tree").permissions()), 0755u);
    EXPECT_EQ(ReadFile(docs / "tree" / "sub" / "a.txt"), Content(5000, 'a'));
}

TEST_F(DurabilityTest, FolderWithALinkIsRefusedNamingItAndKept) {
    WriteFile(docs / "tree" / "a.txt", "a");
    fs::create_symlink(docs / "tree" / "a.txt", docs / "tree" / "link");
    EXPECT_EQ(Lock(docs / "tree"), -85);
    ShowLockResult(ui);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_NE(ui.calls()[0].text.find(U(docs / "tree" / "link")), std::u16string::npos);
    EXPECT_TRUE(fs::is_symlink(docs / "tree" / "link"));
    EXPECT_FALSE(fs::exists(docs / "tree.kvc"));
    EXPECT_TRUE(WorkFoldersEmpty());
}

TEST_F(DurabilityTest, ConvertedNamesKeepTheSourceAndTheLockedFolder) {
    // A name the reader would change is converted by the lock, which keeps the source.
    WriteFile(docs / "tree" / "a:b.txt", "colon");
    EXPECT_EQ(Lock(docs / "tree"), -69);
    EXPECT_EQ(ReadFile(docs / "tree" / "a:b.txt"), "colon");

    // An archive that still holds such a name (made before the lock converted it) unpacks with
    // "_"; the locked folder stays, the only copy of the original name.
    fs::remove_all(docs);
    WriteFile(docs / "build" / "tree" / "a:b.txt", "colon");
    {
        FolderArchiver packer;
        ArchiveWriter writer;
        ASSERT_EQ(writer.Create(U(docs / "tree.zip")), ArchiveResult::Ok);
        ASSERT_EQ(writer.AddFolder(u"tree/"), ArchiveResult::Ok);
        ASSERT_EQ(writer.AddFile(u"tree/a:b.txt", U(docs / "build" / "tree" / "a:b.txt")), ArchiveResult::Ok);
        ASSERT_EQ(writer.Close(), ArchiveResult::Ok);
    }
    ASSERT_EQ(Lock(docs / "tree.zip"), 0);
    fs::rename(docs / "tree_zip.kvt", docs / "tree.kvc");
    EXPECT_EQ(Unlock(docs / "tree.kvc"), -69);
    EXPECT_EQ(ReadFile(docs / "tree" / "a_b.txt"), "colon");
    EXPECT_TRUE(fs::exists(docs / "tree.kvc"));
    EXPECT_NE(TheLockJobState().unlockConvertedNames.find(U(docs / "tree" / "a_b.txt")), std::u16string::npos);
}

// A locked folder whose archive holds what packing never makes is not unpacked, says why, and stays.
TEST_F(DurabilityTest, LockedFolderBeyondTheLimitsIsRefusedAndKept) {
    SetSetting(u"delLock", 2);
    fs::create_directories(docs);
    {
        zipFile zip = zipOpen64((docs / "tree.zip").c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(zip, nullptr);
        zip_fileinfo info{};
        for (const char* name : {"tree/", "tree/a.txt"}) {
            ASSERT_EQ(zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1), ZIP_OK);
            ASSERT_EQ(zipWriteInFileInZip(zip, name, 4), ZIP_OK);
            ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
        }
        ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
    }
    ASSERT_EQ(Lock(docs / "tree.zip"), 0);
    fs::rename(docs / "tree_zip.kvt", docs / "tree.kvc");
    EXPECT_EQ(Unlock(docs / "tree.kvc"), kUnzipFolderBeyondLimits);
    EXPECT_TRUE(fs::exists(docs / "tree.kvc"));
    EXPECT_FALSE(fs::exists(docs / "tree"));
    ShowUnlockResult(ui);
    ASSERT_FALSE(ui.MessageIds().empty());
    EXPECT_EQ(ui.MessageIds().back(), 450);
    EXPECT_TRUE(WorkFoldersEmpty());
}

class RecoveryTest : public EngineTest {
protected:
    // A job folder whose journal says `item` was being replaced, the old item waiting at `aside`.
    void InterruptedJob(const fs::path& item, const fs::path& aside, const fs::path& temporary,
                        platform::ProcessIdentity owner = platform::CurrentProcessIdentity()) {
        const fs::path job = data() / "Work" / "job-0123456789ab";
        fs::create_directories(job);
        fs::create_directories(data() / "Zip" / "job-0123456789ab");
        WriteFile(job / "whitened", "plain work copy");
        JobJournal journal;
        ASSERT_TRUE(journal.Begin(U(job), "lock"));
        ASSERT_TRUE(journal.SetItem(U(item)));
        ASSERT_TRUE(journal.SetAside(U(aside)));
        ASSERT_TRUE(journal.AddTemporary(U(temporary)));
        if (!(owner == platform::CurrentProcessIdentity())) {
            // Only the owner line changes: the record as another process would have written it.
            std::string text = ReadFile(job / "journal");
            const std::string mine = "owner " + std::to_string(platform::CurrentProcessIdentity().pid) + " " +
                                     std::to_string(platform::CurrentProcessIdentity().startTime);
            text.replace(text.find(mine), mine.size(),
                         "owner " + std::to_string(owner.pid) + " " + std::to_string(owner.startTime));
            WriteFile(job / "journal", text);
        }
    }
};

TEST_F(RecoveryTest, OldItemComesBackWhenItsNameIsEmptyAndGoesWhenTheNewOneIsThere) {
    for (const bool newPlaced : {false, true}) {
        SCOPED_TRACE(newPlaced);
        fs::remove_all(docs);
        fs::create_directories(docs);
        WriteFile(docs / ".KSEaside", "old item");
        WriteFile(docs / ".KSPpartial.tmp", "half");
        if (newPlaced) {
            WriteFile(docs / "a.kvt", "new item");
        }
        InterruptedJob(docs / "a.kvt", docs / ".KSEaside", docs / ".KSPpartial.tmp");
        RecoverInterruptedJobs();
        EXPECT_EQ(ReadFile(docs / "a.kvt"), newPlaced ? "new item" : "old item");
        EXPECT_EQ(Names(docs), std::vector<std::string>{"a.kvt"});
        EXPECT_TRUE(WorkFoldersEmpty());
    }
}

TEST_F(RecoveryTest, JobOfARunningProcessIsLeftAlone) {
    WriteFile(docs / ".KSEaside", "old item");
    const platform::ProcessIdentity running = platform::ProcessIdentityOf(static_cast<int>(::getppid()));
    ASSERT_NE(running.startTime, 0u);
    InterruptedJob(docs / "a.kvt", docs / ".KSEaside", docs / ".KSPpartial.tmp", running);
    RecoverInterruptedJobs();
    EXPECT_TRUE(fs::exists(docs / ".KSEaside"));
    EXPECT_FALSE(Names(data() / "Work").empty());
    EXPECT_TRUE(AnotherJobRuns());

    // The same record with a start time that does not match: the id was reused, the job is dead.
    InterruptedJob(docs / "a.kvt", docs / ".KSEaside", docs / ".KSPpartial.tmp",
                   platform::ProcessIdentity{running.pid, running.startTime + 1});
    RecoverInterruptedJobs();
    EXPECT_EQ(ReadFile(docs / "a.kvt"), "old item");
    EXPECT_TRUE(WorkFoldersEmpty());
}

} // namespace
} // namespace kestrum::core::test
