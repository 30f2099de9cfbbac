// A lock from the pre-check to the deletion of the source: overwriting, failures while placing,
// delPlain, converted names, a worker that cannot start, and cancelling at every stage.
#include "core/engine/job_folder.h"
#include "core/engine/lock_target.h"
#include "engine_fixture.h"

namespace kestrum::core::test {
namespace {

// Every test starts from the fixture's empty docs folder and one group, kGroupId.
class LockFlowTest : public EngineTest {
protected:
    // A 5000-byte source of 'a'; its locked name beside it is report_txt.kvt.
    fs::path MakeSource() {
        WriteFile(docs / "report.txt", Content(5000, 'a'));
        return docs / "report.txt";
    }
    // Lists the names in docs that begin with ".KSE"; after a confirmed overwrite, none of them
    // may be left.
    std::vector<std::string> HiddenLeftovers() const {
        std::vector<std::string> found;
        for (const std::string& name : Names(docs)) {
            if (name.starts_with(".KSE")) {
                found.push_back(name);
            }
        }
        return found;
    }
};

TEST_F(LockFlowTest, LocksBesideTheSourceAndDeletesIt) {
    const fs::path source = MakeSource();
    ASSERT_EQ(Lock(source), 0);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_TRUE(fs::is_regular_file(docs / "report_txt.kvt"));
    ASSERT_EQ(host.runs().size(), 1u);
    // The ids of the run's window, the stage list (1 whitening, 2 encrypting) and the final
    // percent are all recorded by the fake host.
    const auto& run = host.runs()[0];
    EXPECT_EQ(std::tie(run.templateId, run.captionId, run.barId), std::tuple(135, 161, 1015));
    EXPECT_EQ(run.stages, (std::vector<int>{1, 2}));
    EXPECT_EQ(run.percentAtEnd, 100);
    EXPECT_TRUE(WorkFoldersEmpty());
    // The job's group id is cleared once the lock has finished.
    EXPECT_TRUE(IsKeyTextEmpty(TheLockJobState().lockGroupId));
}

TEST_F(LockFlowTest, PackedArchiveThatCannotBeDeletedIsEmptied) {
    WriteFile(docs / "tree" / "a.txt", Content(4000, 't'));
    {
        // Every delete fails while this scope lasts; the scope closes before the checks, so they
        // can read and delete freely.
        platform::ScopedFault deleteFails(platform::FaultPoint::Delete, 0);
        // Locked; the source cannot go either.
        EXPECT_EQ(Lock(docs / "tree"), kLockItemSourceNotDeleted);
    }
    EXPECT_TRUE(fs::is_regular_file(docs / "tree.kvc"));
    EXPECT_EQ(ReadFile(docs / "tree" / "a.txt"), Content(4000, 't'));
    // Files under the work folders may remain, but each one has been emptied;
    // RecoverInterruptedJobs then removes what is left.
    EXPECT_TRUE(FilledFilesBelow({data() / "Work", data() / "Zip"}).empty());
    RecoverInterruptedJobs();
    EXPECT_TRUE(WorkFoldersEmpty());
}

TEST_F(LockFlowTest, DeclinedOverwriteChangesNothing) {
    const fs::path source = MakeSource();
    WriteFile(docs / "report_txt.kvt", "old target");
    ui.AnswerOverwrite(IDCANCEL);
    // Declining gives -15 and message 167 before any job runs, so the host records no run.
    EXPECT_EQ(Lock(source), -15);
    ShowLockResult(ui);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{167});
    EXPECT_TRUE(host.runs().empty());
    EXPECT_EQ(ReadFile(docs / "report_txt.kvt"), "old target");
    EXPECT_EQ(ReadFile(source), Content(5000, 'a'));
}

TEST_F(LockFlowTest, ConfirmedOverwriteReplacesTheTarget) {
    const fs::path source = MakeSource();
    WriteFile(docs / "report_txt.kvt", "old target");
    ui.AnswerOverwrite(IDOK);
    ASSERT_EQ(Lock(source), 0);
    // More than 5000 bytes, so it is the newly locked file and not the old "old target" text.
    EXPECT_GT(fs::file_size(docs / "report_txt.kvt"), 5000u);
    EXPECT_TRUE(HiddenLeftovers().empty());
    EXPECT_TRUE(WorkFoldersEmpty());
}

// A locked folder put back beside a folder that a cut-short delete left half: a second lock says how many of
// its files and folders the folder lacks, and keeps it unless the user says otherwise. A folder that holds all
// of it gets the plain overwrite question; a locked folder no group opens is said to hold what cannot be seen.
TEST_F(LockFlowTest, ALockedFolderHoldingMoreThanTheFolderIsKeptUnlessTheUserReplacesIt) {
    const fs::path album = docs / "album";
    const auto makeAlbum = [&](bool whole) {
        WriteFile(album / "a.txt", "a");
        if (whole) {
            WriteFile(album / "b.txt", "b");
            WriteFile(album / "sub" / "c.txt", "c");
            WriteFile(album / "sub" / "d.txt", "d");
        }
    };
    makeAlbum(true);
    ASSERT_EQ(Lock(album), 0);
    const fs::path locked = docs / "album.kvc";
    const std::string whole = ReadFile(locked);
    // Fixed templates for texts 425 and 426, so the question can be compared exactly: %s becomes
    // the locked file's name and %d the count.
    ui.SetText(425, u"%s lacks %d");
    ui.SetText(426, u"%s unknown");

    struct Case {
        const char* name;
        bool wholeFolder;
        bool groupOpensIt;
        std::u16string question; // empty: the plain overwrite question
    } const cases[] = {
        {"HalfFolder", false, true, u"album.kvc lacks 4"},
        {"WholeFolder", true, true, u""},
        {"NoGroupOpensIt", false, false, u"album.kvc unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearGroupTable();
        // IdFor(8) does not open album.kvc, which was locked with kGroupId.
        ASSERT_EQ(AddGroup(MakeRecord(c.groupOpensIt ? kGroupId : IdFor(8)), 0), kGroupAppended);
        fs::remove_all(album);
        makeAlbum(c.wholeFolder);
        const auto before = Tree(album);
        const std::size_t seen = ui.calls().size();

        // Nobody answers: the default keeps the locked folder.
        EXPECT_EQ(LockItem(ui, host, U(album), c.groupOpensIt ? kGroupId : IdFor(8), 1), kLockItemOverwriteDeclined);
        // Exactly one question is asked for each case.
        ASSERT_EQ(ui.calls().size(), seen + 1);
        const auto& asked = ui.calls().back();
        if (c.question.empty()) {
            EXPECT_EQ(asked.kind, kestrum::test::FakeEngineUi::Kind::ConfirmOverwrite);
        } else {
            EXPECT_EQ(asked.kind, kestrum::test::FakeEngineUi::Kind::Message);
            EXPECT_EQ(asked.text, c.question);
            // Yes/No with the second button as the default, so an unanswered question keeps the
            // locked folder.
            EXPECT_EQ(asked.flags & kMbButtonsMask, MB_YESNO);
            EXPECT_EQ(asked.flags & kMbDefaultMask, MB_DEFBUTTON2);
        }
        EXPECT_EQ(ReadFile(locked), whole);
        EXPECT_EQ(Tree(album), before);
    }

    // Yes replaces it with what the folder holds now.
    ClearGroupTable();
    ASSERT_EQ(AddGroup(MakeRecord(kGroupId), 0), kGroupAppended);
    fs::remove_all(album);
    makeAlbum(false);
    // The half folder is locked again; Yes replaces the four-item archive, and delPlain's default
    // removes the folder.
    ui.AnswerMessage(IDYES);
    ASSERT_EQ(Lock(album), 0);
    EXPECT_NE(ReadFile(locked), whole);
    EXPECT_FALSE(fs::exists(album));
}

enum class OldTarget { ReadOnlyFile, Folder, None };

class LockPlacementFailureTest : public LockFlowTest, public ::testing::WithParamInterface<OldTarget> {};

// An old target, whether a read-only file, a folder or none, must survive a rename that fails
// while the new one is placed.
TEST_P(LockPlacementFailureTest, OldTargetComesBackAsItWas) {
    const fs::path source = MakeSource();
    const fs::path target = docs / "report_txt.kvt";
    if (GetParam() == OldTarget::ReadOnlyFile) {
        WriteFile(target, "old target");
        SetReadOnly(target, true);
    } else if (GetParam() == OldTarget::Folder) {
        WriteFile(target / "inside", "old folder");
    }
    const auto oldTree = Tree(docs);
    ui.AnswerOverwrite(IDOK);
    // The rename fault stays armed until the end of the test body.
    platform::ScopedFault renameFails(platform::FaultPoint::Rename, 0);

    // The failed placement gives -30 and message 168.
    EXPECT_EQ(Lock(source), -30);
    ShowLockResult(ui);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{168});
    EXPECT_EQ(Tree(docs), oldTree); // the source too, and no hidden copy left
    if (GetParam() == OldTarget::ReadOnlyFile) {
        // The read-only flag comes back along with the content.
        EXPECT_TRUE(IsReadOnly(target));
    }
    EXPECT_EQ(fs::exists(target), GetParam() != OldTarget::None);
    EXPECT_TRUE(WorkFoldersEmpty());
}

INSTANTIATE_TEST_SUITE_P(Targets, LockPlacementFailureTest,
                         ::testing::Values(OldTarget::ReadOnlyFile, OldTarget::Folder, OldTarget::None));

struct DelPlainCase {
    // Only an absent setting or 2 deletes the source; 1 and 3 keep it.
    int delPlain; // 0: absent
    bool sourceKept;
};

class DelPlainTest : public LockFlowTest, public ::testing::WithParamInterface<DelPlainCase> {};

TEST_P(DelPlainTest, DeletesTheSourceOnlyForTwo) {
    const fs::path source = MakeSource();
    if (GetParam().delPlain != 0) {
        SetSetting(u"delPlain", GetParam().delPlain);
    }
    ASSERT_EQ(Lock(source), 0);
    EXPECT_EQ(fs::exists(source), GetParam().sourceKept);
    EXPECT_TRUE(fs::exists(docs / "report_txt.kvt"));
}

INSTANTIATE_TEST_SUITE_P(Settings, DelPlainTest,
                         ::testing::Values(DelPlainCase{0, false}, DelPlainCase{2, false}, DelPlainCase{1, true},
                                           DelPlainCase{3, true}));

TEST_F(LockFlowTest, UndeletableSourceGivesMinus80AndKeepsBoth) {
    WriteFile(docs / "photos" / "a.jpg", "jpeg");
    UndeletableAfterJob undeletable(host);
    // The wrapper arms a delete fault once the job ends, so the lock itself succeeds but the
    // source folder cannot be removed, which gives -80.
    EXPECT_EQ(LockItem(ui, undeletable, U(docs / "photos"), kGroupId, kLockBesideSource), -80);
    // Disarmed before the result is shown, so the armed fault does not reach later file
    // operations.
    platform::DisarmAllFaults();
    ShowLockResult(ui);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{277});
    EXPECT_TRUE(fs::exists(docs / "photos.kvc"));
    EXPECT_EQ(ReadFile(docs / "photos" / "a.jpg"), "jpeg");
}

TEST_F(LockFlowTest, WorkerThatCannotStartKeepsTheSource) {
    const fs::path source = MakeSource();
    // The worker thread fails to start: -95 is returned and is also left in the job state, and
    // message 160 follows.
    host.FailNextThreadStart();
    EXPECT_EQ(Lock(source), -95);
    EXPECT_EQ(TheLockJobState().lockResult, -95);
    ShowLockResult(ui);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{160});
    EXPECT_EQ(ReadFile(source), Content(5000, 'a'));
    EXPECT_FALSE(fs::exists(docs / "report_txt.kvt"));
}

TEST_F(LockFlowTest, ConvertedNamesKeepTheSource) {
    // One name is made of non-ASCII UTF-8 bytes and one is plain ASCII; the whole folder is still
    // locked, but the result is -69 and the source stays.
    WriteFile(docs / "photos" / "\xE6\x97\xA5\xE6\x9C\xAC.txt", "nihon");
    WriteFile(docs / "photos" / "plain.txt", "plain");
    ui.SetText(287, u"converted");
    ASSERT_EQ(Lock(docs / "photos"), -69);
    EXPECT_TRUE(fs::exists(docs / "photos.kvc"));
    EXPECT_EQ(ReadFile(docs / "photos" / "\xE6\x97\xA5\xE6\x9C\xAC.txt"), "nihon");

    ShowLockResult(ui);
    ASSERT_EQ(ui.calls().size(), 1u);
    const auto& call = ui.calls()[0];
    EXPECT_EQ(call.kind, kestrum::test::FakeEngineUi::Kind::ConvertedNames);
    EXPECT_EQ(call.role, DialogRole::MainWindow);
    // The source path, then text 287, two blank lines, and the converted name relative to the
    // folder with a "/" separator.
    EXPECT_EQ(call.text, U(docs / "photos") + u"\nconverted\n\n\nphotos/\u65E5\u672C.txt");
    // Showing the result clears the source and the list of converted names kept in the job state.
    EXPECT_TRUE(TheLockJobState().lockSource.empty());
    EXPECT_TRUE(TheLockJobState().lockConvertedNames.empty());
}

// A flag raised for an earlier job (or left by a whitening that stopped) belongs to that job.
TEST_F(LockFlowTest, CancelOfAnEarlierJobDoesNotStopTheNextOne) {
    const fs::path source = MakeSource();
    // Both flags are raised before the lock, and it still returns 0 and places the locked file.
    EncryptCancelFlag = true;
    DecryptCancelFlag = true;
    EXPECT_EQ(Lock(source), 0);
    EXPECT_TRUE(fs::is_regular_file(docs / "report_txt.kvt"));
}

struct CancelCase {
    bool folder;
    int stage;
};

class LockCancelTest : public LockFlowTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(LockCancelTest, LeavesNothingBehind) {
    fs::path source = MakeSource();
    fs::path target = docs / "report_txt.kvt";
    if (GetParam().folder) {
        source = docs / "photos";
        // Five 3000-byte files, each with its own letter.
        for (int i = 0; i < 5; ++i) {
            WriteFile(source / ("f" + std::to_string(i)), Content(3000, static_cast<char>('a' + i)));
        }
        target = docs / "photos.kvc";
    }
    const auto before = Tree(docs);
    // Stage 0 cancels before the first stage, so no stage is recorded.
    host.CancelAtStage(GetParam().stage);

    EXPECT_EQ(Lock(source), -15);
    ShowLockResult(ui);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{167});
    ASSERT_EQ(host.runs().size(), 1u);
    EXPECT_TRUE(host.runs()[0].cancelled);
    // The job stops in the stage it was cancelled in.
    const std::vector<int>& stages = host.runs()[0].stages;
    // An empty stage list is read as stage 0, which matches the cancel-before-start case.
    EXPECT_EQ(stages.empty() ? 0 : stages.back(), GetParam().stage);
    EXPECT_EQ(Tree(docs), before);
    EXPECT_TRUE(WorkFoldersEmpty());
}

// File: 1 whitening, 2 encrypting; folder: 1 packing, 2 whitening, 3 encrypting; 0 before the start.
INSTANTIATE_TEST_SUITE_P(Stages, LockCancelTest,
                         ::testing::Values(CancelCase{false, 0}, CancelCase{false, 1}, CancelCase{false, 2},
                                           CancelCase{true, 1}, CancelCase{true, 2}, CancelCase{true, 3}));

} // namespace
} // namespace kestrum::core::test
