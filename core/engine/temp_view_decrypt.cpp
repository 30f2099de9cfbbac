/*
 * Decrypts a locked file into the program's TempView data folder for a temporary view, and records
 * every outcome in the shared job state's unlockResult through Return. DecryptForTempView resets
 * the engine and checks the name, any link, the data folders and the header. It then asks
 * FindGroupForFile for the opening group, creates a "view" job folder and hands over to
 * DecryptIntoTempView. That function forms the plain name beside the source, places it under
 * TempView and runs UnlockIntoPlace, replacing an earlier copy.
 */
#include "core/engine/temp_view_decrypt.h"

#include "core/engine/engine_paths.h"
#include "core/engine/find_group_for_file.h"
#include "core/engine/lock_job_state.h"
#include "core/engine/place_file.h"
#include "core/engine/plain_output.h"
#include "core/engine/unlock_names.h"
#include "core/engine/unlock_worker.h"
#include "core/format/lock_header.h"
#include "core/format/locked_file.h"
#include "core/format/whitening.h"
#include "core/fs/path_append.h"
#include "platform/file.h"

namespace kestrum::core {

namespace {

constexpr int kStringInvalidFile = 224;

// Stores the code in unlockResult, so callers that read the shared state see the same value that
// is returned.
int Return(int result) {
    TheLockJobState().unlockResult = result;
    return result;
}

} // namespace

int DecryptForTempView(EngineUi& ui, CAesDec& engine, const std::u16string& lockedPath) {
    LockJobState& state = TheLockJobState();
    engine.ResetJob();
    engine.temporaryFile.clear();
    state.unlockSource = lockedPath;
    // Any key left by an earlier job is wiped before this file's group search runs.
    WipeKeyText(state.unlockKey);
    if (!IsUnlockableName(lockedPath) || IsLockedFolderName(lockedPath)) {
        return Return(kTempViewNotViewable);
    }
    // Its write-back would replace the link with a locked file of another file's content.
    if (IsLinkAtName(lockedPath)) {
        return Return(kTempViewItemIsLink);
    }
    // The view's own folder, among others, is emptied when a view starts.
    if (TouchesDataFolder(lockedPath)) {
        return Return(kTempViewInDataFolder);
    }
    if (IsLockedFile(lockedPath) != kIsLockedFileYes) {
        ui.Message(kStringInvalidFile, MB_OK | MB_ICONWARNING);
        return Return(kTempViewNotLocked);
    }
    if (FindGroupForFile(engine) != kGroupFound) {
        // The search's own code is passed on from unlockResult as it stands.
        return Return(state.unlockResult);
    }
    int result;
    {
        JobFolders folders;
        result = folders.Create("view") ? DecryptIntoTempView(engine, folders) : kUnlockNoWorkFolder;
    }
    engine.workerDone = 1;
    state.unlockSource.clear();
    return Return(result);
}

int DecryptIntoTempView(CAesDec& engine, JobFolders& folders) {
    const LockJobState& state = TheLockJobState();
    std::u16string name;
    if (const int named = MakeUnlockNameBeside(state.unlockSource, name); named != kUnlockNameFormed) {
        return named;
    }
    const std::u16string viewFolder = DataSubFolder(u"TempView");
    std::u16string temporary = viewFolder;
    if (viewFolder.empty() || AppendPath(temporary, name) != kAppendPathDone) {
        return kUnlockPathTooLong;
    }

    engine.kind = kUnlockKindFile;
    const int result = UnlockIntoPlace(engine, folders, temporary, ExistingPlain::Replace, NewFileMode::Keep);
    // Only a complete decrypt names the copy; on any other result temporaryFile stays empty, as it
    // was cleared at the start.
    if (result == kDecryptFileDone) {
        engine.temporaryFile = temporary;
    }
    return result;
}

} // namespace kestrum::core
