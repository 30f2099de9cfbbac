// What a lock or unlock leaves when things happen while it runs: a Cancel during the placement, a
// source changed while it is read, the modes of plain outputs, and the recovery of what an
// interrupted job recorded in its journal.
#include <sys/stat.h>
#include <unistd.h>

#include <minizip/zip.h>

#include <vector>

#include "core/archive/archive_writer.h"
#include "core/archive/folder_archiver.h"
#include "core/engine/job_folder.h"
#include "core/engine/job_journal.h"
#include "core/engine/source_removal.h"
#include "engine_fixture.h"

namespace kestrum::core::test {
namespace {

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
        platform::FaultPoint point;
    };
    // While the lock writes its work copy, or while the locked item is placed, after its encryption.
    const Case cases[] = {
        {"file, while read", false, platform::FaultPoint::Write},
        {"folder, while packed", true, platform::FaultPoint::Write},
        {"file, while placed", false, platform::FaultPoint::Rename},
        {"folder, while placed", true, platform::FaultPoint::Rename},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(docs);
        fs::create_directories(docs);
        const fs::path source = c.folder ? docs / "tree" : docs / "notes.txt";
        const fs::path changed = c.folder ? source / "a.txt" : source;
        WriteFile(changed, Content(3000, 'n'));
        // A line appended, or a file added to the folder.
        HookedHost appending(c.point, [&](const ProgressJob&) {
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

// Another user who may rename entries of the folder the source lies in moves it away while the
// locked item is placed, and a folder of the victim's to its name: only what was locked may go.
TEST_F(DurabilityTest, OnlyTheItemThatWasLockedIsDeleted) {
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        fs::remove_all(docs);
        fs::create_directories(docs);
        const fs::path source = folder ? docs / "tree" : docs / "notes.txt";
        WriteFile(folder ? source / "a.txt" : source, "locked");
        WriteFile(docs / "other" / "b.txt", "another folder's");
        HookedHost swapping(platform::FaultPoint::Rename, [&](const ProgressJob&) {
            fs::rename(source, docs / "moved");
            fs::rename(docs / "other", source);
        });
        EXPECT_EQ(LockItem(ui, swapping, U(source), kGroupId, 1), -84);
        ASSERT_TRUE(swapping.fired());
        EXPECT_EQ(ReadFile(source / "b.txt"), "another folder's");
        EXPECT_EQ(ReadFile(folder ? docs / "moved" / "a.txt" : docs / "moved"), "locked");
    }

    // What the lock read is still the only folder it deletes, when another one is at the name by then.
    WriteFile(docs / "kept" / "c.txt", "c");
    struct stat locked {};
    ASSERT_EQ(::lstat((docs / "moved").c_str(), &locked), 0);
    EXPECT_FALSE(RemoveSourceFolder(U(docs / "kept"), {locked.st_dev, locked.st_ino}));
    EXPECT_EQ(ReadFile(docs / "kept" / "c.txt"), "c");
    EXPECT_TRUE(fs::exists(docs / "moved" / "a.txt"));
}

// The same user, while a file is locked over an old folder of its name that the user agreed to
// replace: once the file is in place, only the old folder under its hidden name goes.
TEST_F(DurabilityTest, OnlyTheReplacedFolderGoesFromItsHiddenName) {
    WriteFile(docs / "report.txt", "plain");
    WriteFile(docs / "report_txt.kvt" / "old.txt", "old folder");
    WriteFile(docs / "other" / "b.txt", "another folder's");
    const auto hiddenName = [&] {
        for (const std::string& name : Names(docs)) {
            if (name.starts_with(".KSE")) {
                return docs / name;
            }
        }
        return fs::path();
    };
    HookedHost swapping(
        platform::FaultPoint::Sync,
        [&](const ProgressJob&) {
            const fs::path aside = hiddenName();
            fs::rename(aside, docs / "moved");
            fs::rename(docs / "other", aside);
        },
        [&](const ProgressJob&) { return fs::is_regular_file(docs / "report_txt.kvt") && !hiddenName().empty(); });
    ui.AnswerOverwrite(IDOK);
    EXPECT_EQ(LockItem(ui, swapping, U(docs / "report.txt"), kGroupId, 1), 0);
    ASSERT_TRUE(swapping.fired());
    ASSERT_FALSE(hiddenName().empty());
    EXPECT_EQ(ReadFile(hiddenName() / "b.txt"), "another folder's");
    EXPECT_TRUE(WorkFoldersEmpty());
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
                        platform::ProcessIdentity owner = platform::CurrentProcessIdentity(),
                        const platform::ItemIdentity& asideIdentity = {},
                        const platform::ItemIdentity& temporaryIdentity = {}) {
        const fs::path job = data() / "Work" / "job-0123456789ab";
        fs::create_directories(job);
        fs::create_directories(data() / "Zip" / "job-0123456789ab");
        WriteFile(job / "whitened", "plain work copy");
        JobJournal journal;
        ASSERT_TRUE(journal.Begin(U(job), "lock"));
        ASSERT_TRUE(journal.SetItem(U(item)));
        ASSERT_TRUE(journal.SetAside(U(aside), asideIdentity));
        ASSERT_TRUE(journal.AddTemporary(U(temporary), temporaryIdentity));
        // Only the owner and the stem change: the record as another process would have written it.
        std::string text = ReadFile(job / "journal");
        const auto replace = [&](const std::string& mine, const std::string& theirs) {
            text.replace(text.find(mine), mine.size(), theirs);
        };
        replace("stem " + platform::ToUtf8(journal.record().stem), std::string("stem ") + kStem);
        replace("owner " + std::to_string(platform::CurrentProcessIdentity().pid) + " " +
                    std::to_string(platform::CurrentProcessIdentity().startTime),
                "owner " + std::to_string(owner.pid) + " " + std::to_string(owner.startTime));
        WriteFile(job / "journal", text);
    }

    // The stem of the interrupted job, and a hidden name it made in docs.
    static constexpr const char* kStem = "s7em0001";
    fs::path Hidden(const std::string& prefix, const std::string& rest) const { return docs / (prefix + kStem + rest); }
};

TEST_F(RecoveryTest, OldItemComesBackWhenItsNameIsEmptyAndGoesWhenTheNewOneIsThere) {
    for (const bool newPlaced : {false, true}) {
        SCOPED_TRACE(newPlaced);
        fs::remove_all(docs);
        fs::create_directories(docs);
        WriteFile(Hidden(".KSE", "aside"), "old item");
        WriteFile(Hidden(".KSP", "partial.tmp"), "half");
        if (newPlaced) {
            WriteFile(docs / "a.kvt", "new item");
        }
        InterruptedJob(docs / "a.kvt", Hidden(".KSE", "aside"), Hidden(".KSP", "partial.tmp"));
        RecoverInterruptedJobs();
        EXPECT_EQ(ReadFile(docs / "a.kvt"), newPlaced ? "new item" : "old item");
        EXPECT_EQ(Names(docs), std::vector<std::string>{"a.kvt"});
        EXPECT_TRUE(WorkFoldersEmpty());
    }
}

// Folders another user moved to the hidden names a job recorded are none of the job's: only the
// folders of the recorded identities go.
TEST_F(RecoveryTest, OnlyTheRecordedFoldersGoFromTheirHiddenNames) {
    const auto identity = [](const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0);
        return platform::ItemIdentity{st.st_dev, st.st_ino};
    };
    enum class Recorded { None, Another, Theirs };
    for (const Recorded recorded : {Recorded::None, Recorded::Another, Recorded::Theirs}) {
        SCOPED_TRACE(static_cast<int>(recorded));
        fs::remove_all(docs);
        WriteFile(docs / "a.kvt", "new item");
        WriteFile(Hidden(".KSE", "aside") / "x.txt", "a folder of the victim's");
        WriteFile(Hidden(".KSU", "partial") / "y.txt", "another folder of the victim's");
        fs::create_directories(docs / "elsewhere");
        const platform::ItemIdentity aside = recorded == Recorded::Another  ? identity(docs / "elsewhere")
                                             : recorded == Recorded::Theirs ? identity(Hidden(".KSE", "aside"))
                                                                            : platform::ItemIdentity{};
        const platform::ItemIdentity partial = recorded == Recorded::Another  ? identity(docs / "elsewhere")
                                               : recorded == Recorded::Theirs ? identity(Hidden(".KSU", "partial"))
                                                                              : platform::ItemIdentity{};
        InterruptedJob(docs / "a.kvt", Hidden(".KSE", "aside"), Hidden(".KSU", "partial"),
                       platform::CurrentProcessIdentity(), aside, partial);
        RecoverInterruptedJobs();
        const bool left = recorded != Recorded::Theirs;
        EXPECT_EQ(fs::exists(Hidden(".KSE", "aside") / "x.txt"), left);
        EXPECT_EQ(fs::exists(Hidden(".KSU", "partial") / "y.txt"), left);
        EXPECT_EQ(ReadFile(docs / "a.kvt"), "new item");
        EXPECT_TRUE(WorkFoldersEmpty());
    }
}

// A reboot may give the disk another device number: what the job recorded is still its own by the
// inode at its hidden name, and only another item there is left alone.
TEST_F(RecoveryTest, HiddenFoldersRecordedUnderAnotherDeviceNumberAreStillTheJobs) {
    for (const bool sameInode : {true, false}) {
        SCOPED_TRACE(sameInode ? "same inode" : "another inode");
        fs::remove_all(docs);
        const fs::path removing = Hidden(".KSD", "src");
        const fs::path aside = Hidden(".KSE", "old");
        WriteFile(docs / "tree.kvc", "locked folder");
        WriteFile(removing / "a.txt", "plain source being deleted");
        WriteFile(docs / "a.kvt", "new item");
        WriteFile(aside / "old.txt", "old folder replaced");
        fs::create_directories(docs / "elsewhere");
        const auto renumbered = [&](const fs::path& path) {
            struct stat st {};
            EXPECT_EQ(::lstat((sameInode ? path : docs / "elsewhere").c_str(), &st), 0);
            return platform::ItemIdentity{st.st_dev + 7, st.st_ino};
        };
        InterruptedJob(docs / "a.kvt", aside, Hidden(".KSP", ".tmp"), platform::CurrentProcessIdentity(),
                       renumbered(aside));
        // A folder lock's source, deleted under its hidden name by a job of the same stem.
        const fs::path job = data() / "Work" / "job-0123456789ab";
        const platform::ItemIdentity source = renumbered(removing);
        std::string text = ReadFile(job / "journal");
        text += "remove " + std::to_string(source.device) + " " + std::to_string(source.inode) + " " +
                removing.string() + "\n";
        WriteFile(job / "journal", text);
        RecoverInterruptedJobs();
        EXPECT_EQ(fs::exists(removing), !sameInode);
        EXPECT_EQ(fs::exists(aside), !sameInode);
        EXPECT_EQ(ReadFile(docs / "a.kvt"), "new item");
        EXPECT_TRUE(WorkFoldersEmpty());
    }
}

TEST_F(RecoveryTest, JobOfARunningProcessIsLeftAlone) {
    WriteFile(Hidden(".KSE", "aside"), "old item");
    const platform::ProcessIdentity running = platform::ProcessIdentityOf(static_cast<int>(::getppid()));
    ASSERT_NE(running.startTime, 0u);
    InterruptedJob(docs / "a.kvt", Hidden(".KSE", "aside"), Hidden(".KSP", "partial.tmp"), running);
    RecoverInterruptedJobs();
    EXPECT_TRUE(fs::exists(Hidden(".KSE", "aside")));
    EXPECT_FALSE(Names(data() / "Work").empty());
    EXPECT_TRUE(AnotherJobRuns());

    // The same record with a start time that does not match: the id was reused, the job is dead.
    InterruptedJob(docs / "a.kvt", Hidden(".KSE", "aside"), Hidden(".KSP", "partial.tmp"),
                   platform::ProcessIdentity{running.pid, running.startTime + 1});
    RecoverInterruptedJobs();
    EXPECT_EQ(ReadFile(docs / "a.kvt"), "old item");
    EXPECT_TRUE(WorkFoldersEmpty());
}

} // namespace
} // namespace kestrum::core::test
