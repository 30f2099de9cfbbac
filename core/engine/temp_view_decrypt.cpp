#include "core/engine/temp_view_decrypt.h"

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
    WipeKeyText(state.unlockKey);
    if (!IsUnlockableName(lockedPath) || IsLockedFolderName(lockedPath)) {
        return Return(kTempViewNotViewable);
    }
    if (IsLockedFile(lockedPath) != kIsLockedFileYes) {
        ui.Message(kStringInvalidFile, MB_OK | MB_ICONWARNING);
        return Return(kTempViewNotLocked);
    }
    if (FindGroupForFile(engine) != kGroupFound) {
        return Return(state.unlockResult);
    }
    int result;
    {
        JobFolders folders;
        std::u16string workCopy;
        if (!folders.Create("view")) {
            result = kUnlockNoWorkFolder;
        } else if (MakeWorkCopyPath(folders.work(), lockedPath, workCopy) != kUnlockNameFormed) {
            result = kUnlockPathTooLong;
        } else {
            result = DecryptIntoTempView(engine, folders, workCopy);
        }
    }
    engine.workerDone = 1;
    state.unlockSource.clear();
    return Return(result);
}

int DecryptIntoTempView(CAesDec& engine, JobFolders& folders, const std::u16string& workCopy) {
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
    HeaderTimes times;
    std::uint32_t attributes = 0;
    if (const int decrypted = DecryptToWorkCopy(engine, workCopy, times, attributes); decrypted != kDecryptFileDone) {
        return decrypted;
    }
    engine.EnterStage(kUnlockUnWhitening);
    platform::File whitened;
    if (whitened.Open(workCopy, "rb") != platform::FileResult::Ok) {
        RemoveItem(workCopy);
        return kUnlockWorkCopyUnreadable;
    }
    const int result = UnWhitenIntoPlace(engine.cipher, folders, temporary, times, attributes, std::move(whitened),
                                         ExistingPlain::Replace, NewFileMode::Keep);
    RemoveItem(workCopy);
    if (result == kUnWhitenDone) {
        engine.temporaryFile = temporary;
    }
    return result;
}

} // namespace kestrum::core
