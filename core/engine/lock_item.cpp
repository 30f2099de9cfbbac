#include "core/engine/lock_item.h"

#include <string>
#include <string_view>
#include <utility>

#include <sys/stat.h>

#include "core/engine/lock_engine.h"
#include "core/engine/lock_job_state.h"
#include "core/engine/lock_target.h"
#include "core/engine/lock_worker.h"
#include "core/engine/replaced_folder.h"
#include "core/engine/source_removal.h"
#include "core/format/lock_header.h"
#include "core/fs/delete_helpers.h"
#include "core/settings/settings_values.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/item_stamp.h"
#include "platform/path.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

bool IsLockedFolder(const platform::TreeStamp& locked) {
    return !locked.stamps.empty() && S_ISDIR(locked.stamps.front().mode);
}

int Return(int result) {
    LockJobState& state = TheLockJobState();
    state.lockResult = result;
    WipeKeyText(state.lockGroupId);
    return result;
}

// The source is still the item the lock read, as it was then: a folder's whole tree, a file's content
// (the lock sets its access time back, which changes its status time). A save made while the locked
// item was encrypted and placed is in none, and a folder moved in meanwhile is not the one locked.
[[nodiscard]] bool StillAsLocked(const std::u16string& source, const platform::TreeStamp& locked) {
    platform::TreeStamp now;
    if (locked.stamps.empty() || platform::ReadTreeStamp(source, now) != platform::FileResult::Ok) {
        return false;
    }
    if (IsLockedFolder(locked)) {
        return now == locked;
    }
    return now.stamps.size() == 1 && now.stamps[0].SameContent(locked.stamps[0]);
}

constexpr int kReplacedHoldsMoreString = 425;
constexpr int kReplacedUnknownString = 426;

std::u16string WithCount(std::u16string text, std::u16string_view path, std::uint64_t count) {
    for (const auto& [mark, value] : {std::pair<std::u16string_view, std::u16string>{u"%s", std::u16string(path)},
                                      {u"%d", platform::FromUtf8(std::to_string(count))}}) {
        if (const std::size_t at = text.find(mark); at != std::u16string::npos) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}

// A locked folder put back in its place by a delete cut short holds more than the folder it was locked
// from: replacing it with a lock of what is left would lose the rest. The question then says how much,
// and its default keeps the locked folder; with nothing missing it is the plain overwrite question.
[[nodiscard]] int ConfirmReplacement(EngineUi& ui, const std::u16string& source, const std::u16string& target) {
    if (!platform::IsDirectory(source) || IsLockedFile(target) != kIsLockedFileYes) {
        return ui.ConfirmOverwrite();
    }
    std::uint64_t missing = 0;
    const bool counted = CountEntriesMissingFromFolder(target, source, missing) == kMissingEntriesCounted;
    if (counted && missing == 0) {
        return ui.ConfirmOverwrite();
    }
    const std::u16string text = WithCount(ui.Text(counted ? kReplacedHoldsMoreString : kReplacedUnknownString),
                                          platform::FindFileName(target), missing);
    return ui.MessageText(text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES ? IDOK : IDCANCEL;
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
    state.lockSourceStamp = {};
    state.lockRefusedEntry.clear();

    const auto parts = platform::SplitPath(path);
    if (path.empty() || !parts) {
        return Return(kLockItemUnsplit);
    }
    if (path == u"/") {
        return Return(kLockItemDriveRoot);
    }
    // Locked, a link's file would land in a locked item beside the link, and the link alone would go.
    if (IsLinkAtName(path)) {
        return Return(kLockItemSourceIsLink);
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
            if (ConfirmReplacement(ui, path, state.lockTarget) == IDOK) {
                state.lockOverwrite = 1;
                result = RunLockJob(host, cancelled);
            } else {
                result = kLockItemOverwriteDeclined;
            }
        }
    } else {
        return Return(check);
    }

    if (result == kLockItemDone && !StillAsLocked(path, state.lockSourceStamp)) {
        state.lockSourceChanged = 1;
    }
    // After -69 the source is the only copy of the names the archive had to change.
    if (result == kLockItemDone && state.lockSourceChanged != 0) {
        result = kLockItemSourceChanged;
    }
    if (result == kLockItemDone && !cancelled && settings::DelPlain() == settings::kDeleteItem) {
        // A folder goes through a hidden name, so that a killed run never leaves it half deleted
        // under its own name for a later lock to pack in place of the whole locked folder. Only what
        // was locked goes: the folder of the tree's first look, for a file anything but a folder.
        const platform::ItemStamp& root = state.lockSourceStamp.stamps.front();
        // A delete whose folder cannot be flushed may bring the source back after a power cut.
        const bool deleted = IsLockedFolder(state.lockSourceStamp)
                                 ? RemoveSourceFolder(path, {root.device, root.inode})
                                 : DeleteNonFolderRetry(path) == kDeleteFileRetryDone &&
                                       platform::SyncFolderOf(path) == platform::FileResult::Ok;
        if (!deleted) {
            result = kLockItemSourceNotDeleted;
        }
    }
    return Return(result);
}

} // namespace kestrum::core
