#include "core/engine/relock_temp_view.h"

#include "core/engine/job_folder.h"
#include "core/engine/lock_job_state.h"
#include "core/engine/lock_target.h"
#include "core/engine/lock_worker.h"
#include "core/engine/place_file.h"
#include "core/groups/group_dates.h"

namespace kestrum::core {

int RelockTempView(CAesEnc& engine, const std::u16string& tempFile, std::string_view keyText,
                   const std::u16string& lockedFile) {
    LockJobState& state = TheLockJobState();
    engine.ResetJob();
    state.lockSource = tempFile;
    SetKeyText(state.lockGroupId, keyText);

    const std::string_view key(state.lockGroupId.data());
    const int dates = CheckGroupDates(key);
    int result;
    if (dates == kDateAPassed || dates == kBothDatesPassed) {
        result = kRelockDateAPassed;
    } else if (key.empty()) {
        result = kRelockNoKey;
    } else {
        JobFolders folders;
        std::u16string workOutput;
        if (!folders.Create("write-back")) {
            result = kLockNoWorkFolder;
        } else if (MakeWorkLockName(folders.work(), tempFile, workOutput) != kLockTargetNamed) {
            result = kRelockPathTooLong;
        } else {
            result = LockOneItem(engine, folders, tempFile, workOutput, state.lockGroupId.data());
            if (result == kLockDone || result == kLockNamesConverted) {
                engine.percent = 100;
                const Placement how{.hiddenPrefix = u".KSV", .attributes = OldAttributes::Restore};
                result = PlaceFinishedFile(workOutput, lockedFile, how, folders.journal()) == kPlaceFileDone
                             ? result
                             : kRelockNotPlaced;
            }
        }
    }
    engine.workerDone = 1;
    state.lockResult = result;
    state.lockSource.clear();
    WipeKeyText(state.lockGroupId);
    return result;
}

} // namespace kestrum::core
