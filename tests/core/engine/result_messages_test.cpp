// The message each lock and unlock result shows, with its icon.
#include "core/archive/folder_archiver.h"
#include "core/engine/find_group_for_file.h"
#include "core/engine/lock_item.h"
#include "core/engine/lock_target.h"
#include "core/engine/lock_worker.h"
#include "core/engine/unlock_item.h"
#include "core/engine/unlock_names.h"
#include "core/engine/unlock_worker.h"
#include "core/format/locked_file.h"
#include "core/format/whitening.h"
#include "engine_fixture.h"

namespace kestrum::core::test {
namespace {

struct MessageCase {
    int result;
    int message; // 0: none
    unsigned icon;
};

constexpr unsigned W = MB_ICONWARNING;
constexpr unsigned I = MB_ICONINFORMATION;

TEST_F(EngineTest, LockResultsAndTheirMessages) {
    const MessageCase cases[] = {
        {kLockDone, 0, 0},
        {kLockTargetExists, 0, 0},
        {kLockTargetShown, 0, 0},
        {kLockDateAPassed, 162, W},
        {kLockNoKey, 164, W},
        {kAlreadyLocked, 166, W},
        {kLockCancelled, 167, W},
        {kEncryptFileSourceTimesUnreadable, 223, W},
        {kLockNotPlaced, 168, W},
        {kEncryptFileBlockRefused, 168, W},
        {kEncryptFileNoMemoryForInput, 168, W},
        {kLockPathTooLong, 291, W},
        {kZipFolderNoWorkFolder, 169, W},
        {kZipFolderCannotList, 169, W},
        {kZipFolderCountFailed, 169, W},
        {kZipFolderTooLarge, 276, W},
        {kLockPlainFileTooLarge, 276, W},
        {kZipFolderNameCollision, 289, W},
        {kLockItemSourceNotDeleted, 277, W},
        {kLockItemDriveRoot, 298, W},
        {kLockSourceUnreadable, 160, W},
        {kZipFolderFileFailed, 160, W},
        {kLockItemUnsplit, 160, W},
        {kLockSourceInDataFolder, 405, W},
        {kLockItemNotStarted, 160, W},
    };
    for (const MessageCase& c : cases) {
        kestrum::test::FakeEngineUi fresh;
        TheLockJobState().lockResult = c.result;
        ShowLockResult(fresh);
        ASSERT_EQ(fresh.calls().size(), c.message == 0 ? 0u : 1u) << c.result;
        if (c.message != 0) {
            EXPECT_EQ(fresh.calls()[0].id, c.message) << c.result;
            EXPECT_EQ(fresh.calls()[0].flags, MB_OK | c.icon) << c.result;
            EXPECT_EQ(fresh.calls()[0].captionId, kCaptionString);
        }
    }
}

TEST_F(EngineTest, UnlockResultsAndTheirMessages) {
    const MessageCase cases[] = {
        {kUnlockDone, 0, 0},
        {kUnlockTargetExists, 0, 0},
        {kUnlockNoFolder, 0, 0},
        {kUnlockItemNotLocked, 0, 0},
        {kNoGroupOpensFile, 174, W},
        {kNoGroups, 175, W},
        {kUnlockItemNotUnlockable, 170, W},
        {kUnlockCancelled, 167, I},
        {kUnlockCancelledInBody, 167, I},
        {kDecryptFileNotLocked, 171, W},
        {kDecryptFileNewerVersion, 172, W},
        {kDecryptFileVerifiedOnly, 173, W},
        {kUnzipFolderBadArchive, 179, W},
        {kUnzipFolderNotCreated, 286, W},
        {kUnzipFolderBeyondLimits, 450, W},
        {kUnzipFolderNoSpace, 451, W},
        {kUnlockItemLockedNotDeleted, 278, I},
        {kUnlockPathTooLong, 292, W},
        {kDecryptFileDigestMismatch, 177, W},
        {kUnlockNameUnreadable, 177, W},
        {kUnWhitenOutputNotCreated, 177, W},
        {kUnlockItemNotStarted, 177, W},
    };
    for (const MessageCase& c : cases) {
        kestrum::test::FakeEngineUi fresh;
        TheLockJobState().unlockResult = c.result;
        ShowUnlockResult(fresh);
        ASSERT_EQ(fresh.calls().size(), c.message == 0 ? 0u : 1u) << c.result;
        if (c.message != 0) {
            EXPECT_EQ(fresh.calls()[0].id, c.message) << c.result;
            EXPECT_EQ(fresh.calls()[0].flags, MB_OK | c.icon) << c.result;
        }
    }
}

TEST_F(EngineTest, UnlockConvertedNamesReport) {
    LockJobState& state = TheLockJobState();
    state.unlockResult = kUnlockNamesChanged;
    state.unlockSource = u"/d/Photos.kvc";
    state.unlockConvertedNames = u"/d/Photos/a_b";
    ui.SetText(288, u"changed");
    ShowUnlockResult(ui);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].kind, kestrum::test::FakeEngineUi::Kind::ConvertedNames);
    EXPECT_EQ(ui.calls()[0].text, u"/d/Photos.kvc\nchanged\n\n\n/d/Photos/a_b");
    EXPECT_EQ(ui.calls()[0].role, DialogRole::MainWindow);
    EXPECT_TRUE(state.unlockSource.empty());
    EXPECT_TRUE(state.unlockConvertedNames.empty());
}

} // namespace
} // namespace kestrum::core::test
