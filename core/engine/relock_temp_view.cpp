/*
 * Writes an edited temporary view back into its locked file. RelockTempView fills the shared lock
 * job state, then checks the group's dates and key. It locks the copy into a fresh write-back job
 * folder with RelockToWork, and ReplaceLockedFile then puts the result over the locked file.
 * Whatever the path, it ends by marking the worker done, storing the result and wiping the key
 * text.
 */
#include "core/engine/relock_temp_view.h"

#include "core/engine/job_folder.h"
#include "core/engine/lock_job_state.h"
#include "core/engine/lock_target.h"
#include "core/engine/lock_worker.h"
#include "core/engine/place_file.h"
#include "core/groups/group_dates.h"

namespace kestrum::core {

namespace {

// Locks the edited copy into the job's Work folder under the key; workOutput names the result.
[[nodiscard]] int RelockToWork(CAesEnc& engine, const JobFolders& folders, const std::u16string& tempFile,
                               const char* key, std::u16string& workOutput) {
    // A work name that cannot be formed is reported as a path too long, before anything is locked.
    if (MakeWorkLockName(folders.work(), tempFile, workOutput) != kLockTargetNamed) {
        return kRelockPathTooLong;
    }
    return LockOneItem(engine, folders, tempFile, workOutput, key);
}

// The new locked file takes the old one's place and attributes; false, with the old one kept, when it
// cannot.
[[nodiscard]] bool ReplaceLockedFile(const std::u16string& workOutput, const std::u16string& lockedFile,
                                     JobJournal& journal) {
    // mayReplace and mode keep their defaults: the old locked file is replaced, and the new one
    // keeps its own mode but takes the old one's attributes.
    const Placement how{.hiddenPrefix = u".KSV", .attributes = OldAttributes::Restore};
    return PlaceFinishedFile(workOutput, lockedFile, how, journal) == kPlaceFileDone;
}

} // namespace

int RelockTempView(CAesEnc& engine, const std::u16string& tempFile, std::string_view keyText,
                   const std::u16string& lockedFile) {
    LockJobState& state = TheLockJobState();
    engine.ResetJob();
    state.lockSource = tempFile;
    SetKeyText(state.lockGroupId, keyText);

    const std::string_view key(state.lockGroupId.data());
    const int dates = CheckGroupDates(key);
    int result;
    // Only a passed date A refuses here; any other outcome of CheckGroupDates goes on to the key
    // check.
    if (dates == kDateAPassed || dates == kBothDatesPassed) {
        result = kRelockDateAPassed;
    } else if (key.empty()) {
        result = kRelockNoKey;
    } else {
        JobFolders folders;
        std::u16string workOutput;
        if (!folders.Create("write-back")) {
            result = kLockNoWorkFolder;
        } else {
            result = RelockToWork(engine, folders, tempFile, state.lockGroupId.data(), workOutput);
            // kLockNamesConverted counts as a success too, so its locked file is placed as well.
            // Any other code is returned without touching lockedFile.
            if (result == kLockDone || result == kLockNamesConverted) {
                engine.percent = 100;
                if (!ReplaceLockedFile(workOutput, lockedFile, folders.journal())) {
                    result = kRelockNotPlaced;
                }
            }
        }
    }
    // These run on every path, so lockResult always matches the return value and no key text stays
    // in the state.
    engine.workerDone = 1;
    state.lockResult = result;
    state.lockSource.clear();
    WipeKeyText(state.lockGroupId);
    return result;
}

} // namespace kestrum::core
