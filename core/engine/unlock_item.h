// UnlockItem: unlocks one locked file or folder with the first group that opens it under the
// progress host, then deletes the locked item when Settings delLock asks for it;
// ShowUnlockResult reports the outcome.
#pragma once

#include <string>

#include "core/engine/engine_paths.h"
#include "core/engine/engine_ui.h"
#include "core/engine/lock_job_state.h"
#include "core/engine/progress_host.h"
#include "core/engine/unlock_engine.h"

namespace kestrum::core {

enum [[nodiscard]] UnlockItemResult : int{
    kUnlockItemDone = 0,
    kUnlockItemNotUnlockable = -14, // not a .kvt or .kvc name
    kUnlockItemOverwriteDeclined = -15, kUnlockItemLockedNotDeleted = -81,
    // The locked item or its plain target lies among the program's own work folders.
    kUnlockItemInDataFolder = -94,
    // The progress host could not start the worker: nothing was unlocked.
    kUnlockItemNotStarted = -95, kUnlockItemIsLink = kItemIsLink,
    // A locked folder's plain folder exists and belongs to another user: nothing is merged into it.
    kUnlockItemFolderNotOurs = -98,
    kUnlockItemNotLocked = -100, // the caller shows string 224
};

// engine: the application's unlock engine, whose cipher area tries the groups. mode: unlockMode.
// 0 and -69 are success; the result is also in unlockResult.
[[nodiscard]] int UnlockItem(EngineUi& ui, ProgressHost& host, CAesDec& engine, const std::u16string& lockedPath,
                             int mode);

// The message for unlockResult, caption 158; -69 shows the converted-names report and clears
// unlockSource and unlockConvertedNames. -100 shows nothing: its caller has reported it.
void ShowUnlockResult(EngineUi& ui);

} // namespace kestrum::core
