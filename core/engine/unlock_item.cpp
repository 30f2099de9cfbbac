#include "core/engine/unlock_item.h"

#include <cstring>

#include "core/engine/engine_paths.h"
#include "core/engine/find_group_for_file.h"
#include "core/engine/folder_merge.h"
#include "core/engine/unlock_names.h"
#include "core/engine/unlock_worker.h"
#include "core/format/lock_header.h"
#include "core/format/locked_file.h"
#include "core/fs/path_append.h"
#include "core/settings/settings_values.h"
#include "platform/durable_file.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"

namespace kestrum::core {

namespace {

int Return(int result) {
    LockJobState& state = TheLockJobState();
    state.unlockResult = result;
    WipeKeyText(state.unlockKey);
    return result;
}

[[nodiscard]] int RunUnlockJob(ProgressHost& host) {
    LockJobState& state = TheLockJobState();
    // Until the worker says otherwise the unlock has not happened.
    state.unlockResult = kUnlockItemNotStarted;
    CAesDec engine;
    const ProgressJob job = MakeUnlockProgressJob(engine);
    if (host.RunJob(job) == kProgressNoThread) {
        return kUnlockItemNotStarted;
    }
    return state.unlockResult;
}

} // namespace

int UnlockItem(EngineUi& ui, ProgressHost& host, CAesDec& engine, const std::u16string& lockedPath, int mode) {
    LockJobState& state = TheLockJobState();
    state.unlockOverwrite = 0;
    state.unlockSource = lockedPath;
    state.unlockTarget.clear();
    WipeKeyText(state.unlockKey);

    // The name is checked before the header is read: for any other file the stored extension
    // would be noise.
    if (!IsUnlockableName(lockedPath)) {
        return Return(kUnlockItemNotUnlockable);
    }
    // Another user's link would have this user's own file unlocked beside it, where they can read it.
    if (IsLinkAtName(lockedPath)) {
        return Return(kUnlockItemIsLink);
    }
    // The work folders are emptied by the next job: nothing there is the user's to unlock.
    if (TouchesDataFolder(lockedPath)) {
        return Return(kUnlockItemInDataFolder);
    }
    // A damaged file is told as such (string 224) before its header is trusted for a name.
    if (IsLockedFile(lockedPath) != kIsLockedFileYes) {
        return Return(kUnlockItemNotLocked);
    }
    std::u16string target;
    if (MakeUnlockTarget(ui, lockedPath, target, mode) != kUnlockTargetFormed) {
        return Return(state.unlockResult);
    }
    state.unlockTarget = target;
    if (TouchesDataFolder(target) || TouchesDataFolder(PlainFolderOf(target))) {
        return Return(kUnlockItemInDataFolder);
    }

    const std::u16string tested = IsLockedFolderName(lockedPath) ? PlainFolderOf(target) : target;
    if (IsLockedFolderName(lockedPath) && IsFolderOfAnotherUser(tested)) {
        return Return(kUnlockItemFolderNotOurs);
    }
    int result;
    if (platform::FileExists(tested)) {
        if (ui.ConfirmOverwrite() != IDOK) {
            return Return(kUnlockItemOverwriteDeclined);
        }
        if (FindGroupForFile(engine) != kGroupFound) {
            return Return(state.unlockResult);
        }
        state.unlockOverwrite = 1;
        result = RunUnlockJob(host);
    } else {
        if (FindGroupForFile(engine) != kGroupFound) {
            return Return(state.unlockResult);
        }
        result = RunUnlockJob(host);
    }

    // After -69 the locked folder is the only copy of the names the unpacking had to change.
    if (result == kUnlockItemDone && settings::DelLock() == settings::kDeleteItem) {
        // A read-only folder shows as a failed delete below.
        (void)platform::SetFileAttributes(lockedPath,
                                          platform::GetFileAttributes(lockedPath) & ~platform::kFileAttributeReadOnly);
        // A delete whose folder cannot be flushed may bring the locked file back after a power cut.
        if (platform::DeletePlainFile(lockedPath) != platform::FileResult::Ok ||
            platform::SyncFolderOf(lockedPath) != platform::FileResult::Ok) {
            result = kUnlockItemLockedNotDeleted;
        }
    }
    return Return(result);
}

} // namespace kestrum::core
