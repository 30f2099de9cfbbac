// The temporary view's decryption and write-back.
#include "core/cipher/cipher_context.h"
#include "core/engine/lock_target.h"
#include "core/engine/relock_temp_view.h"
#include "core/engine/temp_view_decrypt.h"
#include "core/format/locked_file.h"
#include "engine_fixture.h"
#include "tests/support/sync_recorder.h"

namespace kestrum::core::test {
namespace {

class TempViewTest : public EngineTest {
protected:
    fs::path Locked() { return LockedFile("report.txt", Content(5000, 'v'), "report_txt.kvt"); }
    fs::path ViewFile() const { return data() / "TempView" / "report.txt"; }
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        for (const std::string& name : Names(docs)) {
            if (name.starts_with(".KS")) {
                found.push_back(name);
            }
        }
        return found;
    }
    CAesDec viewer;
    CAesEnc writer;
};

TEST_F(TempViewTest, DecryptsIntoTheViewFolderAndKeepsTheKey) {
    const fs::path locked = Locked();
    const std::string lockedBytes = ReadFile(locked);
    ASSERT_EQ(DecryptForTempView(ui, viewer, U(locked)), 0);
    EXPECT_EQ(viewer.temporaryFile, U(ViewFile()));
    EXPECT_EQ(ReadFile(ViewFile()), Content(5000, 'v'));
    EXPECT_EQ((fs::status(ViewFile()).permissions() & (fs::perms::group_all | fs::perms::others_all)), fs::perms::none);
    EXPECT_EQ(std::string(TheLockJobState().unlockKey.data()), kGroupId);
    EXPECT_TRUE(TheLockJobState().unlockSource.empty());
    EXPECT_EQ(ReadFile(locked), lockedBytes);
    EXPECT_TRUE(WorkFoldersEmpty());
}

TEST_F(TempViewTest, Refusals) {
    const fs::path locked = Locked();
    WriteFile(docs / "broken.kvt", "not locked");
    WriteFile(docs / "Photos" / "p", "x");
    ASSERT_EQ(Lock(docs / "Photos"), 0);

    EXPECT_EQ(DecryptForTempView(ui, viewer, U(docs / "Photos.kvc")), -14);
    EXPECT_TRUE(ui.MessageIds().empty());
    EXPECT_EQ(DecryptForTempView(ui, viewer, U(docs / "broken.kvt")), -100);
    ShowUnlockResult(ui); // the view reports the result; 224 must not be followed by another
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{224});
    fs::create_symlink(locked, docs / "handed.kvt");
    EXPECT_EQ(DecryptForTempView(ui, viewer, U(docs / "handed.kvt")), kItemIsLink);
    ShowUnlockResult(ui);
    EXPECT_EQ(ui.MessageIds(), (std::vector<int>{224, 468}));
    ClearGroupTable();
    EXPECT_EQ(DecryptForTempView(ui, viewer, U(locked)), -12);
    EXPECT_FALSE(fs::exists(data() / "TempView" / "Photos"));
    EXPECT_FALSE(fs::exists(ViewFile()));
}

TEST_F(TempViewTest, WriteBackReplacesTheLockedFileAndKeepsItsAttributes) {
    const fs::path locked = Locked();
    ASSERT_EQ(DecryptForTempView(ui, viewer, U(locked)), 0);
    WriteFile(ViewFile(), "edited");
    SetReadOnly(locked, true);
    ASSERT_EQ(RelockTempView(writer, U(ViewFile()), kGroupId, U(locked)), 0);
    EXPECT_TRUE(IsReadOnly(locked));
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(WorkFoldersEmpty());
    EXPECT_TRUE(IsKeyTextEmpty(TheLockJobState().lockGroupId));

    SetReadOnly(locked, false);
    fs::remove(ViewFile());
    ASSERT_EQ(DecryptForTempView(ui, viewer, U(locked)), 0);
    EXPECT_EQ(ReadFile(ViewFile()), "edited");
}

TEST_F(TempViewTest, WriteBackThatCannotBeDoneKeepsTheOldLockedFile) {
    const fs::path locked = Locked();
    ASSERT_EQ(DecryptForTempView(ui, viewer, U(locked)), 0);
    WriteFile(ViewFile(), "edited");
    const std::string lockedBytes = ReadFile(locked);
    {
        platform::ScopedFault renameFails(platform::FaultPoint::Rename, 0);
        EXPECT_EQ(RelockTempView(writer, U(ViewFile()), kGroupId, U(locked)), -30);
    }
    EXPECT_EQ(ReadFile(locked), lockedBytes);
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(WorkFoldersEmpty());

    TheGroupTable()[0].dateA = GroupDate{2000, 1, 1};
    EXPECT_EQ(RelockTempView(writer, U(ViewFile()), kGroupId, U(locked)), -70);
    EXPECT_EQ(ReadFile(locked), lockedBytes);
}

// Once the new locked file is at its name but its folder cannot be flushed, a power cut may still bring
// the old one back: the write-back fails and the edited copy stays.
TEST_F(TempViewTest, WriteBackWhoseFolderCannotBeFlushedFailsAndKeepsTheEditedCopy) {
    const fs::path locked = Locked();
    ASSERT_EQ(DecryptForTempView(ui, viewer, U(locked)), 0);
    WriteFile(ViewFile(), "edited");
    const std::string lockedBytes = ReadFile(locked);
    int result;
    {
        StepAction failing([&](platform::FaultPoint point) {
            if (point == platform::FaultPoint::Sync && ReadFile(locked) != lockedBytes) {
                platform::ArmFault(platform::FaultPoint::Sync, 0);
            }
        });
        result = RelockTempView(writer, U(ViewFile()), kGroupId, U(locked));
        platform::DisarmAllFaults();
    }
    EXPECT_EQ(result, -30);
    EXPECT_EQ(ReadFile(ViewFile()), "edited");
    EXPECT_TRUE(WorkFoldersEmpty());

    // Flushed, it is told done: the new file's data before its rename, its folder after.
    const kestrum::test::SyncRecorder recorder;
    ASSERT_EQ(RelockTempView(writer, U(ViewFile()), kGroupId, U(locked)), 0);
    recorder.ExpectPlacedDurably(fs::canonical(locked).string(), true);
}

} // namespace
} // namespace kestrum::core::test
