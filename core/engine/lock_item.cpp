#include "core/engine/lock_item.h"

#include "core/engine/lock_engine.h"
#include "core/engine/lock_job_state.h"
#include "core/engine/lock_target.h"
#include "core/engine/lock_worker.h"
#include "core/engine/source_removal.h"
#include "core/fs/delete_helpers.h"
#include "core/settings/settings_values.h"
#include "platform/dir_listing.h"
#include "platform/path.h"

namespace kestrum::core {

namespace {

int Return(int result) {
    LockJobState& state = TheLockJobState();
    state.lockResult = result;
    WipeKeyText(state.lockGroupId);
    return result;
}

// cancelled: Cancel was pressed at any time, even after the worker could still stop.
[[nodiscard]] int RunLockJob(ProgressHost& host, bool& cancelled) {
    LockJobState& state = TheLockJobState();
    // Until the worker says otherwise the lock has not happened.
    state.lockResult = kLockItemNotStarted;
    CAesEnc engine;
    const ProgressJob job = MakeLockProgressJob(engine);
    if (host.RunJob(job) == kProgressNoThread) {
        return kLockItemNotStarted;
    }
    cancelled = engine.cancelRequested != 0;
    return state.lockResult;
}

} // namespace

int LockItem(EngineUi& ui, ProgressHost& host, const std::u16string& source, std::string_view keyText, int mode) {
    LockJobState& state = TheLockJobState();
    state.lockOverwrite = 0;
    std::u16string path = source;
    while (path.size() > 1 && path.back() == u'/') {
        path.pop_back();
    }
    state.lockSource = path;
    state.lockTarget.clear();
    SetKeyText(state.lockGroupId, keyText);
    state.lockTargetMode = mode;
    state.lockSourceChanged = 0;
    state.lockRefusedEntry.clear();

    const auto parts = platform::SplitPath(path);
    if (path.empty() || !parts) {
        return Return(kLockItemUnsplit);
    }
    if (path == u"/") {
        return Return(kLockItemDriveRoot);
    }

    const int check = CheckLockTarget(ui, path, std::string_view(state.lockGroupId.data()), mode);
    int result;
    bool cancelled = false;
    if (check == kLockTargetFree) {
        result = IsLockableSource(path);
        if (result == kLockableSource) {
            result = RunLockJob(host, cancelled);
        }
    } else if (check == kLockTargetExists) {
        result = IsLockableSource(path);
        if (result == kLockableSource) {
            if (ui.ConfirmOverwrite() == IDOK) {
                state.lockOverwrite = 1;
                result = RunLockJob(host, cancelled);
            } else {
                result = kLockItemOverwriteDeclined;
            }
        }
    } else {
        return Return(check);
    }

    // After -69 the source is the only copy of the names the archive had to change.
    if (result == kLockItemDone && state.lockSourceChanged != 0) {
        result = kLockItemSourceChanged;
    }
    if (result == kLockItemDone && !cancelled && settings::DelPlain() == settings::kDeleteItem) {
        // A folder goes through a hidden name, so that a killed run never leaves it half deleted
        // under its own name for a later lock to pack in place of the whole locked folder.
        const bool deleted = platform::ItemKind(path) == platform::EntryKind::Directory
                                 ? RemoveSourceFolder(path)
                                 : DeleteFileRetry(path) == kDeleteFileRetryDone;
        if (!deleted) {
            result = kLockItemSourceNotDeleted;
        }
    }
    return Return(result);
}

} // namespace kestrum::core
