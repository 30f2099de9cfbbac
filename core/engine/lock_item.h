// LockItem: locks one plain file or folder with a group's key text under the progress host, then
// deletes the source when Settings delPlain asks for it; ShowLockResult reports the outcome.
#pragma once

#include <string>
#include <string_view>

#include "core/engine/engine_paths.h"
#include "core/engine/engine_ui.h"
#include "core/engine/progress_host.h"

namespace kestrum::core {

// The codes of LockItem beyond those of the pre-check, the worker and the format routines.
enum [[nodiscard]] LockItemResult : int{
    kLockItemDone = 0,
    kLockItemOverwriteDeclined = -15,
    kLockItemSourceNotDeleted = -80,
    // Locked, but the source changed while it was read: it is kept with its change.
    kLockItemSourceChanged = -84,
    kLockItemDriveRoot = -90,
    kLockItemUnsplit = -91,
    // The progress host could not start the worker: nothing was locked.
    kLockItemNotStarted = -95,
    kLockItemSourceIsLink = kItemIsLink,
};

// Source path, key text (the group ID, or a key bundle's password), destination mode (lockMode,
// or 101 for a key bundle). 0 and -69 are success; the result is also in lockResult. After -69
// the source is kept whatever delPlain says: it holds the names the locked folder could not; so it
// is after a Cancel that came too late to stop the lock, and after a change while it was read (-84).
[[nodiscard]] int LockItem(EngineUi& ui, ProgressHost& host, const std::u16string& source, std::string_view keyText,
                           int mode);

// The message for lockResult, caption 158, warning icon; -69 shows the converted-names report and
// clears lockSource and lockConvertedNames.
void ShowLockResult(EngineUi& ui);

} // namespace kestrum::core
