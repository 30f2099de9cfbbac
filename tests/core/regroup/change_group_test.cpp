/*
 * Exercises changing the group of a locked item, with RegroupTest locking files and folders under
 * group A before a change to another group. Each change sets the path and the new id through
 * SetChangeGroupPath and SetChangeGroupId before ChangeGroupOfFile runs, and the checks read the
 * result code, the messages the fake UI was asked to show, the item's bytes and group, and the
 * Work, Zip and ChGp folders. The job's state is global, so tests reset it and the group table
 * between cases. Table tests at the end pin progress percentages and which message each result
 * shows before and after decryption.
 */
#include <gtest/gtest.h>

#include "core/archive/folder_archiver.h"
#include "core/engine/job_folder.h"
#include "core/format/locked_file.h"
#include "core/format/whitening.h"
#include "core/fs/delete_helpers.h"
#include "core/regroup/change_engine.h"
#include "core/regroup/change_messages.h"
#include "core/regroup/change_worker.h"
#include "core/regroup/find_current_group.h"
#include "tests/core/regroup/regroup_fixture.h"
#include "tests/support/sync_recorder.h"

namespace kestrum::core::test {
namespace {

using kestrum::test::FakeEngineUi;

// A third group id, not in the table SetUp builds; tests add a record for it themselves when they
// need one.
const std::string kIdC = IdFor(3);

// One message request, its string id and box flags; the defaulted equality lets whole sequences be
// compared.
struct Shown {
    int id;
    unsigned flags;
    friend bool operator==(const Shown&, const Shown&) = default;
};

// Every call the fake UI saw must be a message with the common caption, so any other kind of call
// fails here; the pairs keep the order shown.
std::vector<Shown> Messages(const FakeEngineUi& ui) {
    std::vector<Shown> shown;
    for (const auto& call : ui.calls()) {
        EXPECT_EQ(call.kind, FakeEngineUi::Kind::Message);
        EXPECT_EQ(call.captionId, kCaptionString);
        shown.push_back({call.id, call.flags});
    }
    return shown;
}

constexpr unsigned kWarning = MB_OK | MB_ICONWARNING;
constexpr unsigned kInformation = MB_OK | MB_ICONINFORMATION;

// FindCurrentGroup is checked against four tables for one item locked with A; besides its return
// it writes the result, the date flag and the current key into the job state.
TEST_F(RegroupTest, FindCurrentGroupByTable) {
    const fs::path item = LockFile("report.txt", Content(3000, 'r'));
    GroupRecord expired = MakeRecord(kIdA, "A");
    expired.dateB = {2001, 1, 1};
    struct Case {
        const char* name;
        std::vector<GroupRecord> table;
        int found;
        int result;
        int dateFlag;
    };
    const Case cases[] = {
        {"empty table", {}, kCurrentGroupNone, kChangeNoGroups, 0},
        {"no group opens it", {MakeRecord(kIdC), MakeRecord(kIdB)}, kCurrentGroupNone, kChangeNoGroupOpens, 0},
        {"date B passed", {MakeRecord(kIdC), expired}, kCurrentGroupDateBPassed, kChangeNoGroupOpens, 0},
        {"opens", {MakeRecord(kIdC), MakeRecord(kIdA)}, kCurrentGroupFound, kChangeDone, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The job state and the table are global, so each case starts from nothing; otherwise the
        // previous case's key would still be there.
        ResetChangeJobState();
        ClearGroupTable();
        for (const GroupRecord& r : c.table) {
            ASSERT_EQ(AddGroup(r, 0), kGroupAppended);
        }
        CGroupConf engine;
        EXPECT_EQ(FindCurrentGroup(engine, U(item)), c.found);
        const ChangeJobState& state = TheChangeJobState();
        EXPECT_EQ(state.changeResult, c.result);
        EXPECT_EQ(state.changeDateFlag, c.dateFlag);
        // The key is A's id in the date B case too: an expired group that opens the item is still
        // named, only the result differs.
        EXPECT_EQ(std::string(state.currentKey.data()), c.found == kCurrentGroupNone ? "" : kIdA);
    }
}

TEST_F(RegroupTest, FileMovesToTheNewGroupInPlace) {
    // Below the digest's reach, and one read ahead in slots and decrypted by shares, ending in a
    // part block.
    for (const std::size_t size : {std::size_t{150000}, std::size_t{(3 << 20) + 5}}) {
        SCOPED_TRACE(size);
        // docs is emptied each round because ExpectNoLeftovers demands exactly the one locked file
        // there.
        fs::remove_all(docs);
        fs::create_directories(docs);
        FakeEngineUi one;
        kestrum::test::FakeProgressHost watching;
        const std::string content = Content(size, 'f');
        const fs::path item = LockFile("report.txt", content);
        // Header times and attributes are read before the change and must come back identical.
        std::uint32_t attributesBefore = 0;
        const HeaderTimes before = TimesOf(item, attributesBefore);

        SetChangeGroupPath(U(item));
        SetChangeGroupId(kIdB);
        EXPECT_EQ(ChangeGroupOfFile(one, watching), kChangeDone);
        EXPECT_TRUE(one.calls().empty());
        EXPECT_TRUE(Opens(item, kIdB));
        EXPECT_FALSE(Opens(item, kIdA));
        EXPECT_EQ(PlainOf(item, kIdB), content);
        std::uint32_t attributesAfter = 0;
        const HeaderTimes after = TimesOf(item, attributesAfter);
        EXPECT_EQ(after, before); // creation too, which no file made during the change could keep
        EXPECT_EQ(attributesAfter, attributesBefore);
        // A finished change clears the new group id from the job state.
        EXPECT_TRUE(IsKeyTextEmpty(TheChangeJobState().newGroupId));
        ExpectNoLeftovers({"report_txt.kvt"});
        // Exactly one progress run, passing the four stages in order and ending at 100 percent;
        // the template and bar ids are the ones the change asks the host for.
        ASSERT_EQ(watching.runs().size(), 1u);
        EXPECT_EQ(watching.runs()[0].templateId, 152);
        EXPECT_EQ(watching.runs()[0].barId, 1015);
        EXPECT_EQ(watching.runs()[0].stages, (std::vector<int>{1, 2, 3, 4}));
        EXPECT_EQ(watching.runs()[0].percentAtEnd, 100);
    }
}

TEST_F(RegroupTest, DamagedBodyIsNeverLockedAgain) {
    // Beyond what the trailer's digest covers of a large file, within what the plain digest does.
    const fs::path item = LockFile("report.txt", Content(3 << 20, 'd'));
    std::string bytes = ReadFile(item);
    // XOR with 1 flips the lowest bit, so the byte at offset 1,000,100 surely changes.
    bytes[1'000'100] = static_cast<char>(bytes[1'000'100] ^ 1);
    WriteFile(item, bytes);

    // The mismatch is caught before the item is touched: message 177 as a warning, and the damaged
    // bytes left as they were rather than locked again.
    EXPECT_EQ(Change(item, kIdB), kDecryptFileDigestMismatch);
    EXPECT_EQ(Messages(ui), (std::vector<Shown>{{177, kWarning}}));
    EXPECT_EQ(ReadFile(item), bytes);
    ExpectNoLeftovers({"report_txt.kvt"});
}

// A locked folder's plain form is its ZIP archive; the change carries that archive to B byte for
// byte and never unpacks the folder into docs.
TEST_F(RegroupTest, LockedFolderArchiveIsReencryptedAsItIs) {
    const fs::path item = LockFolder("photos");
    const std::string archive = PlainOf(item, kIdA);
    ASSERT_FALSE(archive.empty());

    EXPECT_EQ(Change(item, kIdB), kChangeDone);
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_EQ(PlainOf(item, kIdB), archive);
    EXPECT_FALSE(fs::exists(docs / "photos"));
    ExpectNoLeftovers({"photos.kvc"});
    EXPECT_EQ(host.runs()[0].stages, (std::vector<int>{1, 2, 3, 4}));
}

// Group C joins the table with date A in the past; choosing it as the new group is refused with
// message 162 and the item kept byte for byte.
TEST_F(RegroupTest, NewGroupWithDateAPassedLeavesTheItem) {
    GroupRecord expired = MakeRecord(kIdC, "C");
    expired.dateA = {2001, 1, 1};
    ASSERT_EQ(AddGroup(expired, 0), kGroupAppended);
    const fs::path item = LockFile("report.txt", Content(20000, 'x'));
    const std::string bytes = ReadFile(item);

    EXPECT_EQ(Change(item, kIdC), kChangeNewDateAPassed);
    EXPECT_EQ(Messages(ui), (std::vector<Shown>{{162, kWarning}}));
    EXPECT_EQ(ReadFile(item), bytes);
    ExpectNoLeftovers({"report_txt.kvt"});
}

// Cancels at each of five points for a file and for a folder, ten runs in all, each leaving the
// item's bytes and no leftovers. The flag turns from information to warning once stage 3 begins,
// and a cancel in stage 2 reports the unwhitening's own result with message 177.
TEST_F(RegroupTest, CancelInEachStageLeavesTheItem) {
    struct Case {
        int stage;
        int result;
        Shown message;
    };
    const Case cases[] = {
        {0, kChangeCancelled, {167, kInformation}}, // before the worker starts
        {1, kChangeCancelled, {167, kInformation}}, // decrypting
        {2, kUnWhitenCancelled, {177, kWarning}},   // removing the whitening
        {3, kChangeCancelled, {167, kWarning}},     // whitening again
        {4, kChangeCancelled, {167, kWarning}},     // encrypting
    };
    for (const bool folder : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (folder ? "folder" : "file") << " stage " << c.stage);
            // A fresh docs for each run, since file and folder runs lock different names and the
            // leftover check wants exactly one.
            fs::remove_all(docs);
            fs::create_directories(docs);
            const fs::path item = folder ? LockFolder("photos") : LockFile("report.txt", Content(200000, 'c'));
            const std::string bytes = ReadFile(item);
            FakeEngineUi one;
            kestrum::test::FakeProgressHost cancelling;
            cancelling.CancelAtStage(c.stage);
            SetChangeGroupPath(U(item));
            SetChangeGroupId(kIdB);
            EXPECT_EQ(ChangeGroupOfFile(one, cancelling), c.result);
            EXPECT_EQ(Messages(one), std::vector<Shown>{c.message});
            EXPECT_EQ(ReadFile(item), bytes);
            ExpectNoLeftovers({folder ? "photos.kvc" : "report_txt.kvt"});
        }
    }
}

TEST_F(RegroupTest, ReadOnlyAndHiddenItemsKeepTheirAttributes) {
    struct Case {
        const char* name;
        bool hidden;
        bool readOnly;
    };
    const Case cases[] = {{"read-only", false, true}, {"hidden", true, false}, {"hidden and read-only", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(docs);
        fs::create_directories(docs);
        fs::path item = LockFile("report.txt", Content(4000, 'h'));
        if (c.hidden) {
            // Hidden means a leading dot; the locked item is renamed to it before the change.
            const fs::path hidden = docs / ".report_txt.kvt";
            fs::rename(item, hidden);
            item = hidden;
        }
        SetReadOnly(item, c.readOnly);
        EXPECT_EQ(Change(item, kIdB), kChangeDone);
        EXPECT_TRUE(Opens(item, kIdB));
        EXPECT_EQ(IsReadOnly(item), c.readOnly);
        ExpectNoLeftovers({item.filename().string()});
    }
    // ui is shared by all three cases, so this checks that none of them showed anything.
    EXPECT_TRUE(ui.calls().empty());
}

TEST_F(RegroupTest, FailedPlacementKeepsTheOldItem) {
    const fs::path item = LockFile("report.txt", Content(30000, 'k'));
    SetReadOnly(item, true);
    const std::string bytes = ReadFile(item);
    {
        // The fault is disarmed when the scope ends, so only the change meets it; the new file
        // cannot take the item's name, and the old item keeps its bytes, read-only flag and group
        // A.
        platform::ScopedFault fault(platform::FaultPoint::Rename, 0);
        EXPECT_EQ(Change(item, kIdB), kChangeNotPlaced);
    }
    EXPECT_EQ(Messages(ui), (std::vector<Shown>{{168, kWarning}}));
    EXPECT_EQ(ReadFile(item), bytes);
    EXPECT_TRUE(IsReadOnly(item));
    EXPECT_TRUE(Opens(item, kIdA));
    ExpectNoLeftovers({"report_txt.kvt"});
}

// The new locked file is at the item's name, but until its folder is flushed a power cut may bring the
// old one back: the change is told as failed, though the item opens whole under the new group now.
TEST_F(RegroupTest, PlacementWhoseFolderCannotBeFlushedFails) {
    const fs::path item = LockFile("report.txt", Content(30000, 'k'));
    {
        // The new file's own flush goes through; the one of its folder after the rename fails.
        platform::ScopedFault fault(platform::FaultPoint::Sync, 1);
        EXPECT_EQ(Change(item, kIdB), kChangeNotPlaced);
    }
    EXPECT_EQ(Messages(ui), (std::vector<Shown>{{168, kWarning}}));
    // Though reported as failed, the item already opens under B, and no safety copy or work file
    // is left.
    EXPECT_TRUE(Opens(item, kIdB));
    ExpectNoLeftovers({"report_txt.kvt"});

    // Flushed, it is told done: the new file's data before its rename, its folder after.
    const kestrum::test::SyncRecorder recorder;
    // The item placed under B above is changed back to A with no fault armed, so the same file
    // serves both halves.
    EXPECT_EQ(Change(item, kIdA), kChangeDone);
    recorder.ExpectPlacedDurably(fs::canonical(item).string(), true);
}

TEST_F(RegroupTest, PlainCopiesThatCannotBeDeletedAreEmptiedAndSweptLater) {
    const fs::path items[] = {LockFile("report.txt", Content(30000, 'e')), LockFolder("tree")};
    for (const fs::path& item : items) {
        SCOPED_TRACE(item.filename().string());
        const std::string plain = PlainOf(item, kIdA);
        {
            platform::ScopedFault deleteFails(platform::FaultPoint::Delete, 0);
            // With deletion failing the change still finishes; the plain copies it could not
            // delete must at least be emptied, which FilledFilesBelow confirms by finding none
            // with content.
            EXPECT_EQ(Change(item, kIdB), kChangeDone);
        }
        EXPECT_EQ(PlainOf(item, kIdB), plain);
        EXPECT_TRUE(FilledFilesBelow({data() / "Work", data() / "Zip", data() / "ChGp"}).empty());
        // As the start-up sweep does once deleting works again.
        RecoverInterruptedJobs();
        const bool chgpLeft = fs::exists(data() / "ChGp");
        // ChGp may or may not survive the recovery; the call's answer must match it: deleted when
        // the folder was there, not deleted when it was not.
        EXPECT_EQ(DeleteChangeGroupFolder(), chgpLeft ? kFolderTreeDeleted : kFolderTreeNotDeleted);
    }
    // After both items only the two locked items remain in docs.
    ExpectNoLeftovers({"report_txt.kvt", "tree.kvc"});
}

TEST_F(RegroupTest, RefusedItemsAreNeverReplaced) {
    const fs::path garbage = docs / "broken.kvt";
    WriteFile(garbage, Content(2000, 'g'));
    // A stale file in Work under the item's name must never stand in for its decryption.
    WriteFile(data() / "Work" / "broken.kvt", Content(3000, 's'));
    const fs::path wrongName = docs / "notes.txt";
    WriteFile(wrongName, "plain notes");
    // A file locked twice: its plain copy is itself a locked file.
    const fs::path inner = docs / "inner.kvt";
    WriteFile(inner, Content(1000, 'i'));
    fs::path twice;
    {
        // Built with the format routines directly: inner.kvt is whitened into scratch, then
        // encrypted with A into inner_kvt.kvt, and both intermediates removed.
        CipherContext context;
        const fs::path whitened = scratch / "inner.kvt";
        platform::File source;
        ASSERT_EQ(source.Open(U(inner), "rb"), platform::FileResult::Ok);
        ASSERT_EQ(PreWhiten(context, U(whitened), std::move(source)), kPreWhitenDone);
        twice = docs / "inner_kvt.kvt";
        ASSERT_EQ(EncryptFile(context, U(inner), U(whitened), U(twice), kIdA.c_str()), kEncryptFileDone);
        fs::remove(whitened);
        fs::remove(inner);
    }
    // A link at a locked file's name, which a change would follow to the file and put into a group
    // someone else may hold at the link's name.
    const fs::path target = LockFile("target.txt", "the linked file's words");
    const fs::path link = docs / "hand.kvt";
    fs::create_symlink(target, link);
    struct Case {
        fs::path item;
        int result;
        Shown message;
    };
    // Each refusal has its own result and message; twice and wrongName share a result but show
    // different messages.
    const Case cases[] = {
        {link, kChangeItemIsLink, {468, kWarning}},
        {garbage, kChangeNotLocked, {224, kWarning}},
        {wrongName, kChangeNotLockedName, {170, kWarning}},
        {twice, kChangeNotLockedName, {166, kWarning}},
        // The work folders are emptied around every change: nothing there is the user's.
        {data() / "Work" / "broken.kvt", kChangeInDataFolder, {405, kWarning}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.filename().string());
        const std::string bytes = ReadFile(c.item);
        FakeEngineUi one;
        SetChangeGroupPath(U(c.item));
        SetChangeGroupId(kIdB);
        EXPECT_EQ(ChangeGroupOfFile(one, host), c.result);
        EXPECT_EQ(Messages(one), std::vector<Shown>{c.message});
        EXPECT_EQ(ReadFile(c.item), bytes);
        // The stale file stays in Work after every refusal, neither used nor deleted, and Zip and
        // ChGp are never created.
        EXPECT_EQ(Names(data() / "Work"), std::vector<std::string>{"broken.kvt"});
        EXPECT_TRUE(Names(data() / "Zip").empty());
        EXPECT_FALSE(fs::exists(data() / "ChGp"));
    }
    // The link stays a link and its target stays under A, so the change never followed it.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(Opens(target, kIdA));
    EXPECT_FALSE(Opens(target, kIdB));
    // The check before a new group is chosen tells the link too.
    CGroupConf engine;
    EXPECT_EQ(FindCurrentGroup(engine, U(link)), kCurrentGroupNone);
    EXPECT_EQ(TheChangeJobState().changeResult, kChangeItemIsLink);
}

// A, the group that opens the item, is replaced by a record whose date B has passed; the change
// then only verifies the file and shows message 173 without rewriting it.
TEST_F(RegroupTest, OpeningGroupWithDateBPassedOnlyVerifies) {
    const fs::path item = LockFile("report.txt", Content(8000, 'e'));
    const std::string bytes = ReadFile(item);
    ClearGroupTable();
    GroupRecord expired = MakeRecord(kIdA, "A");
    expired.dateB = {2001, 1, 1};
    ASSERT_EQ(AddGroup(expired, 0), kGroupAppended);
    ASSERT_EQ(AddGroup(MakeRecord(kIdB, "B"), 0), kGroupAppended);
    EXPECT_EQ(Change(item, kIdB), kDecryptFileVerifiedOnly);
    EXPECT_EQ(Messages(ui), (std::vector<Shown>{{173, kWarning}}));
    EXPECT_EQ(ReadFile(item), bytes);
    ExpectNoLeftovers({"report_txt.kvt"});
}

TEST_F(RegroupTest, PathOfFullLengthIsRefusedNotCut) {
    // Each component stays a valid name; only the whole path reaches the limit.
    const fs::path item = docs / std::string(200, 'q') / (std::string(platform::kMaxPath - 200, 'p') + ".kvt");
    // The item is never created, yet the result is the length refusal rather than one about the
    // item.
    EXPECT_EQ(Change(item, kIdB), kChangePathTooLong);
    EXPECT_EQ(Messages(ui), (std::vector<Shown>{{292, kWarning}}));
}

TEST_F(RegroupTest, WorkerThatCannotStartChangesNothing) {
    const fs::path item = LockFile("report.txt", Content(5000, 'n'));
    const std::string bytes = ReadFile(item);
    // The next worker thread start fails; the change reports not started, shows 177, leaves the
    // bytes and clears the new group id as a finished change does.
    host.FailNextThreadStart();
    EXPECT_EQ(Change(item, kIdB), kChangeNotStarted);
    EXPECT_EQ(Messages(ui), (std::vector<Shown>{{177, kWarning}}));
    EXPECT_EQ(ReadFile(item), bytes);
    EXPECT_TRUE(IsKeyTextEmpty(TheChangeJobState().newGroupId));
}

// The table expects each stage to fill a quarter: 50 of 100 gives 12 decrypting, 37 unwhitening,
// 62 whitening, 87 encrypting, the half point cut off; a zero total gives the stage's start, 0 or
// 75, and workerDone gives 100 at once.
TEST(ChangeGroupProgress, PercentByStage) {
    struct Case {
        int stage;
        std::int64_t done, total;
        int workerDone;
        int percent;
    };
    const Case cases[] = {
        {kChangeStageNone, 5, 10, 0, 0},     {kChangeDecrypting, 50, 100, 0, 12},
        {kChangeDecrypting, 0, 0, 0, 0},     {kChangeUnWhitening, 50, 100, 0, 37},
        {kChangeWhitening, 50, 100, 0, 62},  {kChangeEncrypting, 0, 0, 0, 75},
        {kChangeEncrypting, 50, 100, 0, 87}, {kChangeEncrypting, 100, 100, 0, 100},
        {kChangeDecrypting, 1, 100, 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " " << c.done << "/" << c.total);
        CGroupConf engine;
        engine.stage = c.stage;
        engine.workerDone = c.workerDone;
        CipherContext& k = engine.cipher;
        // All three counter pairs get the same numbers, so whichever the stage reads yields the
        // same fraction.
        k.decBlocksDone = c.done;
        k.decBlocksTotal = c.total;
        k.whitenChunksDone = c.done;
        k.whitenChunksTotal = c.total;
        k.encBlocksDone = c.done;
        k.encBlocksTotal = c.total;
        EXPECT_EQ(PollChangeGroupProgress(engine), c.percent);
        EXPECT_EQ(engine.percent, c.percent);
    }
}

// -1 calls ShowChangeGroupResult; 0 and 1 call ShowChangeGroupOutcome before and after decryption.
// One result can map differently: cancel is information before, warning after; no groups shows 175
// then 164; a too long path shows 292, 291 or 177.
TEST(ChangeGroupMessages, OutcomeAndPreCheckTables) {
    struct Case {
        int decrypted; // -1: ShowChangeGroupResult
        int result;
        std::vector<Shown> shown;
    };
    const Case cases[] = {
        {0, kChangeDone, {}},
        {0, kDecryptFileDigestMismatch, {{177, kWarning}}},
        {0, kChangeCancelled, {{167, kInformation}}},
        {0, kUnWhitenCancelled, {{177, kWarning}}},
        {0, kChangeNoGroupOpens, {{174, kWarning}}},
        {0, kChangeNoGroups, {{175, kWarning}}},
        {0, kDecryptFileVerifiedOnly, {{173, kWarning}}},
        {0, kChangePathTooLong, {{292, kWarning}}},
        {0, kChangeNotLocked, {{224, kWarning}}},
        {0, kChangeTargetExists, {{165, kWarning}}},
        {0, kChangeBadArchive, {{179, kWarning}}},
        {1, kChangeDone, {}},
        {1, kChangeRefusalShown, {}},
        {1, kChangeNewDateAPassed, {{162, kWarning}}},
        {1, kChangeNoGroups, {{164, kWarning}}},
        {1, kChangeCancelled, {{167, kWarning}}},
        {1, kEncryptFileSourceTimesUnreadable, {{223, kWarning}}},
        {1, kChangeNotPlaced, {{168, kWarning}}},
        {1, kEncryptFileNoMemoryForInput, {{168, kWarning}}},
        {1, kDecryptFileNotLocked, {{160, kWarning}}},
        {1, kZipFolderCannotFinish, {{169, kWarning}}},
        {1, kChangePathTooLong, {{291, kWarning}}},
        {1, kChangeTargetExists, {{165, kWarning}}},
        {1, kZipFolderCountFailed, {{160, kWarning}}},
        {-1, kChangeDone, {}},
        {-1, kDecryptFileDigestMismatch, {{177, kWarning}}},
        {-1, kChangeNoGroupOpens, {{174, kWarning}}},
        {-1, kChangeNoGroups, {{175, kWarning}}},
        {-1, kChangeCancelled, {{167, kInformation}}},
        {-1, kChangePathTooLong, {{177, kWarning}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "decrypted " << c.decrypted << " result " << c.result);
        FakeEngineUi ui;
        // Both functions read the result from the global job state, and this plain TEST has no
        // TearDown, so the reset after the loop keeps the last case from reaching later tests.
        TheChangeJobState().changeResult = c.result;
        if (c.decrypted < 0) {
            ShowChangeGroupResult(ui);
        } else {
            CGroupConf engine;
            engine.decrypted = c.decrypted;
            ShowChangeGroupOutcome(ui, engine);
        }
        EXPECT_EQ(Messages(ui), c.shown);
    }
    ResetChangeJobState();
}

} // namespace
} // namespace kestrum::core::test
