// The temporary view's decryption: a locked file into TempView/<plain name>, on the caller's
// thread and without a dialog.
#pragma once

#include <string>

#include "core/engine/engine_paths.h"
#include "core/engine/engine_ui.h"
#include "core/engine/job_folder.h"
#include "core/engine/unlock_engine.h"

namespace kestrum::core {

enum [[nodiscard]] DecryptForTempViewResult : int{
    kTempViewDecrypted = 0,
    kTempViewNotViewable = -14,  // not a .kvt name; a locked folder has no temporary view
    kTempViewNotLocked = -100,   // string 224 has been shown
    kTempViewInDataFolder = -94, // the locked file lies among the program's own work folders
    kTempViewItemIsLink = kItemIsLink,
    // and -11, -12 (no group opens it), -82, -92 (no name), the worker's codes
};

// Finds the group that opens the file and decrypts it into the engine's temporaryFile, replacing
// an earlier copy of that name. The result is also in unlockResult; unlockKey keeps the opening
// key for the write-back, and the view wipes it (WipeKeyText) when it ends.
[[nodiscard]] int DecryptForTempView(EngineUi& ui, CAesDec& engine, const std::u16string& lockedPath);

// Decrypts unlockSource in one pass into TempView/<plain name>.
[[nodiscard]] int DecryptIntoTempView(CAesDec& engine, JobFolders& folders);

} // namespace kestrum::core
