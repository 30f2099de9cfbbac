// An unlock from the group search to the deletion of the locked item: refusals, overwriting
// through a swap, delLock, expired and damaged files, a worker that cannot start, cancelling.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/archive/folder_archiver.h"
#include "core/engine/job_folder.h"
#include "core/engine/temp_view_decrypt.h"
#include "core/engine/unlock_names.h"
#include "core/format/lock_header.h"
#include "engine_fixture.h"
#include "platform/tree_walker.h"

namespace kestrum::core::test {
namespace {

class UnlockFlowTest : public EngineTest {
protected:
    // Every call writes the same 5000 bytes seeded 'r', so tests check the unlocked report.txt
    // against Content(5000, 'r') and the locked file against its own bytes.
    fs::path Locked() { return LockedFile("report.txt", Content(5000, 'r'), "report_txt.kvt"); }
    // Makes Photos/sub/p0 to p3, 3000 bytes each, seeded 'p' + i, so p0 holds Content(3000, 'p')
    // and p2 holds Content(3000, 'r'); locking the folder leaves Photos.kvc in docs.
    fs::path LockedFolder() {
        for (int i = 0; i < 4; ++i) {
            WriteFile(docs / "Photos" / "sub" / ("p" + std::to_string(i)), Content(3000, static_cast<char>('p' + i)));
        }
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only compile in functions that
        // return void.
        EXPECT_EQ(Lock(docs / "Photos"), 0);
        return docs / "Photos.kvc";
    }
    // LockedFolder in an emptied docs folder; with overAnOldOne, an old Photos folder is in the way,
    // which the user agrees to replace.
    fs::path FreshLockedFolder(bool overAnOldOne) {
        // Emptying docs first lets a loop call this once per case, each starting with no Photos
        // folder and no hidden leftovers from the case before.
        fs::remove_all(docs);
        fs::create_directories(docs);
        const fs::path locked = LockedFolder();
        if (overAnOldOne) {
            // With a file in Photos the target folder exists, so the unlock asks about
            // overwriting; the answer is queued before the unlock runs.
            WriteFile(docs / "Photos" / "old.txt", "old");
            ui.AnswerOverwrite(IDOK);
        }
        return locked;
    }
    // The size of the archive a locked folder holds, as its header says.
    static std::uint64_t PlainSizeOf(const fs::path& locked) {
        // The header is the first kLockHeaderBytes of the file; the file must be at least that
        // long, as copy_n reads that many bytes unchecked.
        std::array<std::uint8_t, kLockHeaderBytes> header{};
        const std::string bytes = ReadFile(locked);
        std::copy_n(bytes.begin(), header.size(), header.begin());
        UnchainLockHeader(header);
        return ParseLockHeader(header).plainSize;
    }
    // Entries of docs whose names start with ".KS", the hidden names an unlock works under in the
    // user's folder; any left after an unlock is a staging item that was not cleaned up.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        for (const std::string& name : Names(docs)) {
            if (name.starts_with(".KS")) {
                found.push_back(name);
            }
        }
        return found;
    }
};

// A file unlock records stages 1 and 2 only (a folder adds 3), ends at 100 percent, removes the
// locked file and clears the unlock key from the job state.
TEST_F(UnlockFlowTest, UnlocksBesideAndDeletesTheLockedFile) {
    const fs::path locked = Locked();
    ASSERT_EQ(Unlock(locked), 0);
    EXPECT_EQ(ReadFile(docs / "report.txt"), Content(5000, 'r'));
    EXPECT_FALSE(fs::exists(locked));
    const auto& run = host.runs().back();
    EXPECT_EQ(std::tie(run.templateId, run.captionId, run.barId), std::tuple(133, 178, 1012));
    EXPECT_EQ(run.stages, (std::vector<int>{1, 2}));
    EXPECT_EQ(run.percentAtEnd, 100);
    EXPECT_TRUE(WorkFoldersEmpty());
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(IsKeyTextEmpty(TheLockJobState().unlockKey));
}

// Each case is refused before a job starts, shown by host.runs() not growing; broken.kvt has an
// unlockable name but not locked bytes, and its -100 shows no message.
TEST_F(UnlockFlowTest, RefusalsBeforeTheJob) {
    const fs::path locked = Locked();
    WriteFile(docs / "broken.kvt", "not a locked file");
    WriteFile(docs / "plain.txt", "plain");
    struct Case {
        const char* name;
        fs::path item;
        bool emptyTable;
        int result;
        std::vector<int> messages;
    };
    const Case cases[] = {
        {"NotAnUnlockableName", docs / "plain.txt", false, -14, {170}},
        {"NotALockedFile", docs / "broken.kvt", false, -100, {}},
        {"NoGroups", locked, true, -12, {175}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is rebuilt per case; only the NoGroups case leaves it empty.
        ClearGroupTable();
        if (!c.emptyTable) {
            ASSERT_EQ(AddGroup(MakeRecord(kGroupId), 0), kGroupAppended);
        }
        // A fresh UI per case, so MessageIds holds only the messages that case produced.
        kestrum::test::FakeEngineUi freshUi;
        const std::size_t runs = host.runs().size();
        EXPECT_EQ(UnlockItem(freshUi, host, appEngine, U(c.item), kUnlockBesideItem), c.result);
        // The refusal code is kept in the job state as well as returned.
        EXPECT_EQ(TheLockJobState().unlockResult, c.result);
        ShowUnlockResult(freshUi);
        EXPECT_EQ(freshUi.MessageIds(), c.messages);
        EXPECT_EQ(host.runs().size(), runs);
    }
    ClearGroupTable();
    // Neither group is kGroupId, under which the file was locked, so no group opens it: -11, and
    // nothing is written.
    ASSERT_EQ(AddGroup(MakeRecord(IdFor(1)), 0), kGroupAppended);
    ASSERT_EQ(AddGroup(MakeRecord(IdFor(2)), 0), kGroupAppended);
    EXPECT_EQ(Unlock(locked), -11);
    ShowUnlockResult(ui);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{174});
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_FALSE(fs::exists(docs / "report.txt"));
}

// The group at index 0 cannot open the file and the search moves on to kGroupId, the second entry.
TEST_F(UnlockFlowTest, FirstGroupThatOpensTheFileIsTaken) {
    const fs::path locked = Locked();
    ClearGroupTable();
    ASSERT_EQ(AddGroup(MakeRecord(IdFor(1)), 0), kGroupAppended);
    ASSERT_EQ(AddGroup(MakeRecord(kGroupId), 0), kGroupAppended);
    EXPECT_EQ(Unlock(locked), 0);
    EXPECT_EQ(ReadFile(docs / "report.txt"), Content(5000, 'r'));
}

// The target exists and the overwrite prompt is cancelled: -15, the same code a cancelled job
// gives, shown with an information icon, and neither file changes.
TEST_F(UnlockFlowTest, DeclinedOverwriteWritesNothing) {
    const fs::path locked = Locked();
    WriteFile(docs / "report.txt", "mine");
    ui.AnswerOverwrite(IDCANCEL);
    EXPECT_EQ(Unlock(locked), -15);
    ShowUnlockResult(ui);
    ASSERT_EQ(ui.MessageIds(), std::vector<int>{167});
    EXPECT_EQ(ui.calls().back().flags & kMbIconMask, MB_ICONINFORMATION);
    EXPECT_EQ(ReadFile(docs / "report.txt"), "mine");
    EXPECT_TRUE(fs::exists(locked));
}

// The 5000 bytes fully replace the shorter "mine", so no old bytes remain past the new end, and no
// hidden staging name is left in docs.
TEST_F(UnlockFlowTest, ConfirmedOverwriteReplacesThePlainFileWhole) {
    const fs::path locked = Locked();
    WriteFile(docs / "report.txt", "mine");
    ui.AnswerOverwrite(IDOK);
    ASSERT_EQ(Unlock(locked), 0);
    EXPECT_EQ(ReadFile(docs / "report.txt"), Content(5000, 'r'));
    EXPECT_TRUE(Leftovers().empty());
}

// A fault to arm during the unlock; for Write, after is the number of bytes written before the
// fault fires, so 2000 lands midway through the 5000-byte output.
struct SwapFault {
    const char* name;
    platform::FaultPoint point;
    std::uint64_t after; // Write: bytes; the plain output is 5000
};

class UnlockSwapFailureTest : public UnlockFlowTest, public ::testing::WithParamInterface<SwapFault> {};

// A fault while the plain output is written or renamed over report.txt still leaves the existing
// file whole, the locked file kept and no staging left anywhere.
TEST_P(UnlockSwapFailureTest, ExistingPlainFileSurvives) {
    const fs::path locked = Locked();
    WriteFile(docs / "report.txt", "mine");
    ui.AnswerOverwrite(IDOK);
    int result;
    {
        // The fault is armed only inside this block, so the checks after it run with no fault
        // armed.
        platform::ScopedFault fault(GetParam().point, GetParam().after);
        result = Unlock(locked);
    }
    EXPECT_NE(result, 0);
    ShowUnlockResult(ui);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{177});
    EXPECT_EQ(ReadFile(docs / "report.txt"), "mine"); // never truncated in place
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(WorkFoldersEmpty());
}

INSTANTIATE_TEST_SUITE_P(Faults, UnlockSwapFailureTest,
                         ::testing::Values(SwapFault{"Rename", platform::FaultPoint::Rename, 0},
                                           SwapFault{"WriteMidway", platform::FaultPoint::Write, 2000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The delLock value to store; 0 means the setting is not written at all.
struct DelLockCase {
    int delLock; // 0: absent
    bool lockedKept;
};

class DelLockTest : public UnlockFlowTest, public ::testing::WithParamInterface<DelLockCase> {};

// The plain file is written in every case; the locked file is kept only for delLock 1, while an
// unset delLock or 2 deletes it.
TEST_P(DelLockTest, DeletesTheLockedFileOnlyForTwo) {
    const fs::path locked = Locked();
    if (GetParam().delLock != 0) {
        SetSetting(u"delLock", GetParam().delLock);
    }
    ASSERT_EQ(Unlock(locked), 0);
    EXPECT_EQ(fs::exists(locked), GetParam().lockedKept);
    EXPECT_TRUE(fs::exists(docs / "report.txt"));
}

INSTANTIATE_TEST_SUITE_P(Settings, DelLockTest,
                         ::testing::Values(DelLockCase{0, false}, DelLockCase{2, false}, DelLockCase{1, true}));

// -81 comes with the plain file already complete and the locked file still present, and is shown
// with an information icon.
TEST_F(UnlockFlowTest, UndeletableLockedFileGivesMinus81AndKeepsThePlainFile) {
    const fs::path locked = Locked();
    UndeletableAfterJob undeletable(host);
    EXPECT_EQ(UnlockItem(ui, undeletable, appEngine, U(locked), kUnlockBesideItem), -81);
    // Disarmed before the checks that follow, so no fault still armed affects them.
    platform::DisarmAllFaults();
    ShowUnlockResult(ui);
    ASSERT_EQ(ui.MessageIds(), std::vector<int>{278});
    EXPECT_EQ(ui.calls().back().flags & kMbIconMask, MB_ICONINFORMATION);
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_EQ(ReadFile(docs / "report.txt"), Content(5000, 'r'));
}

// When the worker thread cannot start, -95 is both returned and kept in the job state, and nothing
// is written beside the locked file.
TEST_F(UnlockFlowTest, WorkerThatCannotStartKeepsTheLockedFile) {
    const fs::path locked = Locked();
    host.FailNextThreadStart();
    EXPECT_EQ(Unlock(locked), -95);
    EXPECT_EQ(TheLockJobState().unlockResult, -95);
    ShowUnlockResult(ui);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{177});
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_FALSE(fs::exists(docs / "report.txt"));
}

// Setting the first group's dateB to a past date makes the unlock fail with -50 after decrypting,
// and the output is not kept.
TEST_F(UnlockFlowTest, DateBPassedDiscardsTheOutput) {
    const fs::path locked = Locked();
    TheGroupTable()[0].dateB = GroupDate{2000, 1, 1};
    EXPECT_EQ(Unlock(locked), -50);
    ShowUnlockResult(ui);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{173});
    EXPECT_FALSE(fs::exists(docs / "report.txt"));
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_TRUE(WorkFoldersEmpty());
}

TEST_F(UnlockFlowTest, DamagedBodyIsReportedNotSilent) {
    // 1,200,000 bytes, so the data runs past the first 1,000,000 bytes and the flipped byte below
    // can sit beyond the trailer's cover.
    const fs::path locked = LockedFile("big.bin", Content(1'200'000, 'b'), "big_bin.kvt");
    // Past the first 1,000,000 bytes of the file, which the trailer covers, so the group still
    // opens it; within the first 1,000,000 bytes of data, which the plain digest covers.
    std::string bytes = ReadFile(locked);
    bytes[1'000'200] = static_cast<char>(bytes[1'000'200] ^ 0x01);
    WriteFile(locked, bytes);

    // The digest mismatch gives -48 with message 177; no partial big.bin is left beside the locked
    // file.
    EXPECT_EQ(Unlock(locked), -48);
    ShowUnlockResult(ui);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{177});
    EXPECT_FALSE(fs::exists(docs / "big.bin"));
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_TRUE(WorkFoldersEmpty());
}

// Photos.zip is the name a folder unlock targets (see the naming test), yet the unrelated file
// there is untouched, and the folder gets a third stage for unpacking.
TEST_F(UnlockFlowTest, LockedFolderUnpacksBesideAndLeavesAnUnrelatedArchive) {
    const fs::path locked = LockedFolder();
    WriteFile(docs / "Photos.zip", "someone else's archive");
    ASSERT_EQ(Unlock(locked), 0);
    EXPECT_EQ(ReadFile(docs / "Photos" / "sub" / "p2"), Content(3000, 'r'));
    EXPECT_EQ(ReadFile(docs / "Photos.zip"), "someone else's archive");
    EXPECT_EQ(host.runs().back().stages, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(WorkFoldersEmpty());
}

// 65,535 entries are the most a ZIP without ZIP64 records holds; its count is stored as 0xFFFF, which a
// reader that looks for an overflow there takes for a broken archive.
TEST_F(UnlockFlowTest, ALockedFolderOfTheMostEntriesUnlocksWhole) {
    const int files = kMaxArchiveEntries - 2; // the top folder and "d" are entries too
    // The files are made empty through a bare ofstream; only the number of entries matters here.
    fs::create_directories(docs / "many" / "d");
    for (int i = 0; i < files; ++i) {
        std::ofstream(docs / "many" / "d" / std::to_string(i));
    }
    ASSERT_EQ(Lock(docs / "many"), 0);
    ASSERT_EQ(Unlock(docs / "many.kvc"), 0);
    // Every one of the files comes back in d, none dropped at the entry limit.
    EXPECT_EQ(std::distance(fs::directory_iterator(docs / "many" / "d"), fs::directory_iterator()), files);
    EXPECT_TRUE(WorkFoldersEmpty());
}

TEST_F(UnlockFlowTest, FailedUnpackingRemovesThePartialFolder) {
    const fs::path locked = LockedFolder();
    WriteFile(docs / "Photos.zip", "someone else's archive");
    // Read before the unlock, which may delete the locked folder; the threshold below is set from
    // it.
    const std::uint64_t archive = PlainSizeOf(locked);
    int result;
    {
        // Decrypting and un-whitening write the archive twice; the unpacking fails after that.
        platform::ScopedFault fault(platform::FaultPoint::Write, 2 * archive + 4000);
        result = Unlock(locked);
    }
    // The fault lands in unpacking: -66, the partial Photos tree is removed, and the unrelated
    // Photos.zip is left alone.
    EXPECT_EQ(result, -66);
    EXPECT_FALSE(fs::exists(docs / "Photos"));
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_EQ(ReadFile(docs / "Photos.zip"), "someone else's archive");
    EXPECT_TRUE(WorkFoldersEmpty());
}

TEST_F(UnlockFlowTest, APartialFolderThatCannotGoAtOnceIsRemovedOnceDeletingWorks) {
    const fs::path locked = LockedFolder();
    const std::uint64_t archive = PlainSizeOf(locked);
    int result;
    {
        platform::ScopedFault writeFails(platform::FaultPoint::Write, 2 * archive + 4000);
        // With Delete faulted from its first call, the partial tree cannot be removed during the
        // job.
        platform::ScopedFault deleteFails(platform::FaultPoint::Delete, 0);
        result = Unlock(locked);
    }
    EXPECT_EQ(result, -66);
    EXPECT_FALSE(fs::exists(docs / "Photos"));
    // The partial tree stays recorded, and so does the job; the plain archive is emptied meanwhile.
    EXPECT_EQ(Leftovers().size(), 1u);
    EXPECT_FALSE(WorkFoldersEmpty());
    // The job's records stay but hold no data; FilledFilesBelow skips the journal, which holds
    // only names.
    EXPECT_TRUE(FilledFilesBelow({data() / "Work", data() / "Zip"}).empty());
    // Recovery removes the recorded partial tree once deleting works again.
    RecoverInterruptedJobs();
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(WorkFoldersEmpty());
    EXPECT_TRUE(fs::exists(locked));
}

// Another user who may rename entries of the folder moves folders to the hidden name the tree was
// unpacked under once it is placed, while the folder is flushed: the placed tree itself, or, when it
// was merged into an existing folder, another folder of the victim's. Nothing of either is deleted.
TEST_F(UnlockFlowTest, NothingMovedToTheHiddenNameAfterThePlacementIsDeleted) {
    // false unlocks into a free Photos by rename; true merges into an old Photos that the user
    // agrees to replace.
    for (const bool merged : {false, true}) {
        SCOPED_TRACE(merged ? "merged" : "renamed into place");
        const fs::path locked = FreshLockedFolder(merged);
        WriteFile(docs / "other" / "b.txt", "another folder's");
        fs::path hidden;
        bool swapped = false;
        int result;
        {
            // Called at each fault point: the first Sync records the hidden name, and the first
            // later Sync after p0 is in place performs the move, just once.
            StepAction swapping([&](platform::FaultPoint point) {
                if (point != platform::FaultPoint::Sync || swapped) {
                    return;
                }
                // At that first Sync the single leftover in docs is the hidden staging name.
                if (hidden.empty()) {
                    for (const std::string& name : Leftovers()) {
                        hidden = docs / name;
                    }
                } else if (fs::exists(docs / "Photos" / "sub" / "p0")) {
                    if (merged) {
                        // Merged case: the staging folder is moved aside and the unrelated folder
                        // put under the hidden name in its place.
                        fs::rename(hidden, docs / "staging-moved");
                        fs::rename(docs / "other", hidden);
                    } else {
                        // Renamed case: the placed tree itself is moved back under the hidden
                        // name.
                        fs::rename(docs / "Photos", hidden);
                    }
                    swapped = true;
                }
            });
            result = Unlock(locked);
        }
        ASSERT_TRUE(swapped);
        EXPECT_EQ(result, 0);
        if (merged) {
            // Nothing moved under the hidden name was deleted: the unrelated folder keeps its file
            // and the placed tree its contents, and the moved staging folder is empty.
            EXPECT_EQ(ReadFile(hidden / "b.txt"), "another folder's");
            EXPECT_EQ(ReadFile(docs / "Photos" / "sub" / "p0"), Content(3000, 'p'));
            EXPECT_TRUE(Names(docs / "staging-moved").empty());
        } else {
            EXPECT_EQ(ReadFile(hidden / "sub" / "p0"), Content(3000, 'p'));
        }
        EXPECT_TRUE(WorkFoldersEmpty());
    }
}

// The same user moves a folder of the victim's to the hidden name between its making and its opening:
// neither one that holds something nor one of another mode is unpacked into or placed.
TEST_F(UnlockFlowTest, AFolderMovedToTheHiddenNameBeforeItIsOpenedIsNotUsed) {
    struct Case {
        const char* name;
        bool holdsAFile;
        fs::perms mode;
    };
    // Static, because the hook lambda captures nothing and reaches the folder and case through
    // them.
    static fs::path folder;
    static Case current;
    for (const Case& c : {Case{"holds a file", true, fs::perms::owner_all},
                          Case{"another mode", false, fs::perms::owner_all | fs::perms::group_read}}) {
        SCOPED_TRACE(c.name);
        const fs::path locked = FreshLockedFolder(false);
        folder = docs;
        current = c;
        // When the hidden ".KSU" folder is made, the hook moves it to ours-moved and puts a folder
        // of the victim's in its place, with a file or with another mode.
        platform::SetMadeHook([](std::string_view name) {
            if (!name.starts_with(".KSU")) {
                return;
            }
            fs::rename(folder / name, folder / "ours-moved");
            fs::create_directory(folder / name);
            if (current.holdsAFile) {
                WriteFile(folder / name / "c.txt", "the victim's");
            }
            fs::permissions(folder / name, current.mode);
        });
        const int result = Unlock(locked);
        // Cleared before the checks, so later file work in this test and the next case does not
        // run the hook.
        platform::SetMadeHook(nullptr);
        // The swapped-in folder is refused: -66, nothing placed as Photos, and the folder stays as
        // found under the hidden name, with the same entries and mode.
        EXPECT_EQ(result, -66);
        EXPECT_TRUE(fs::exists(locked));
        EXPECT_FALSE(fs::exists(docs / "Photos"));
        const std::vector<std::string> left = Leftovers();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(Names(docs / left[0]), c.holdsAFile ? std::vector<std::string>{"c.txt"} : std::vector<std::string>{});
        EXPECT_EQ(fs::status(docs / left[0]).permissions(), c.mode);
        EXPECT_TRUE(WorkFoldersEmpty());
    }
}

// While the unpacked folder's name cannot be made durable, the locked folder is the only sure copy.
TEST_F(UnlockFlowTest, AFolderWhoseNameCannotBeFlushedKeepsTheLockedFolder) {
    for (const bool merged : {false, true}) {
        SCOPED_TRACE(merged ? "merged" : "renamed into place");
        const fs::path locked = FreshLockedFolder(merged);
        int result;
        {
            StepAction failing([&](platform::FaultPoint point) {
                // Once p0 is in place, the next Sync is armed to fail, so the unpacked tree's name
                // is never made durable.
                if (point == platform::FaultPoint::Sync && fs::exists(docs / "Photos" / "sub" / "p0")) {
                    platform::ArmFault(platform::FaultPoint::Sync, 0);
                }
            });
            result = Unlock(locked);
            // Disarmed while the StepAction is still alive, so no armed fault outlives the unlock.
            platform::DisarmAllFaults();
        }
        // The unpacking went well; what failed is the placement, told as a failed unlock.
        EXPECT_EQ(result, kUnzipFolderEntryFailed);
        ShowUnlockResult(ui);
        EXPECT_EQ(ui.MessageIds().back(), 177);
        EXPECT_TRUE(fs::exists(locked));
        // The placed tree stays, but the locked folder is kept too, as the only copy known to be
        // durable.
        EXPECT_EQ(ReadFile(docs / "Photos" / "sub" / "p0"), Content(3000, 'p'));
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_TRUE(WorkFoldersEmpty());
    }
}

TEST_F(UnlockFlowTest, ItemsAndTargetsAmongTheWorkFoldersAreRefused) {
    const fs::path work = data() / "Work";
    fs::create_directories(work);
    const fs::path inWork = work / "report_txt.kvt";
    // A locked file copied into data()/Work; both the unlock and the temporary view refuse it with
    // -94 and leave it and Work unchanged.
    fs::copy_file(Locked(), inWork);
    const std::string lockedBytes = ReadFile(inWork);
    EXPECT_EQ(Unlock(inWork), -94);
    ShowUnlockResult(ui);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{405});
    CAesDec viewer;
    EXPECT_EQ(DecryptForTempView(ui, viewer, U(inWork)), -94);
    EXPECT_EQ(ReadFile(inWork), lockedBytes);
    EXPECT_EQ(Names(work), std::vector<std::string>{"report_txt.kvt"});

    // A plain target there is refused too.
    SetSetting(u"unlockPath", data() / "Zip");
    // With unlockPath inside data()/Zip, mode 2 aims the plain file there, and that is refused
    // with -94 before anything is written.
    fs::create_directories(data() / "Zip");
    EXPECT_EQ(Unlock(docs / "report_txt.kvt", 2), -94);
    EXPECT_TRUE(fs::exists(docs / "report_txt.kvt"));
    EXPECT_TRUE(Names(data() / "Zip").empty());
}

struct UnlockCancelCase {
    bool folder;
    // The stage at which the host cancels; every case expects -15.
    int stage; // 1 decrypting, 2 decrypting and un-whitening in one pass, 3 unpacking
    int result;
};

class UnlockCancelTest : public UnlockFlowTest, public ::testing::WithParamInterface<UnlockCancelCase> {};

TEST_P(UnlockCancelTest, LeavesNothingBehind) {
    const fs::path locked = GetParam().folder ? LockedFolder() : Locked();
    // The whole docs tree is taken before the unlock; after a cancel at any stage it must compare
    // equal, with no output and no staging.
    const auto before = Tree(docs);
    host.CancelAtStage(GetParam().stage);

    EXPECT_EQ(Unlock(locked), GetParam().result);
    ShowUnlockResult(ui);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{167});
    const std::vector<int>& stages = host.runs().back().stages;
    // The last recorded stage is the one cancelled, so the job went no further.
    EXPECT_EQ(stages.back(), GetParam().stage);
    EXPECT_EQ(Tree(docs), before);
    EXPECT_TRUE(WorkFoldersEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stages, UnlockCancelTest,
                         ::testing::Values(UnlockCancelCase{false, 1, -15}, UnlockCancelCase{false, 2, -15},
                                           UnlockCancelCase{true, 1, -15}, UnlockCancelCase{true, 2, -15},
                                           UnlockCancelCase{true, 3, -15}));

} // namespace
} // namespace kestrum::core::test
