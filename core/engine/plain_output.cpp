/*
 * Unlocks into a private work file first and places it afterwards. DecryptInOnePass runs both
 * unlock stages against the shared lock job state. UnlockIntoPlace wraps it with a work-folder
 * name, the placement, and the dropping of the work file on any failure.
 */
#include "core/engine/plain_output.h"

#include "core/engine/lock_job_state.h"
#include "core/engine/unlock_worker.h"
#include "core/format/locked_file.h"
#include "core/format/plain_twin.h"
#include "core/format/whitening.h"
#include "core/fs/path_append.h"
#include "platform/dir_listing.h"

namespace kestrum::core {

int DecryptInOnePass(CAesDec& engine, const std::u16string& output, PlainOutputUse use) {
    const LockJobState& state = TheLockJobState();
    engine.EnterStage(kUnlockDecrypting);
    // exchange clears the flag as it reads it, so a Cancel raised for this job does not linger to
    // stop the next one; it is read only here, between stages 1 and 2.
    if (DecryptCancelFlag.exchange(false)) {
        return kUnlockCancelled;
    }
    engine.EnterStage(kUnlockUnWhitening);
    return UnlockToPlainFile(engine.cipher, state.unlockSource, output, state.unlockKey.data(),
                             state.unlockDateFlag != 0, use);
}

int UnlockIntoPlace(CAesDec& engine, JobFolders& folders, const std::u16string& target, ExistingPlain existing,
                    NewFileMode mode) {
    // With Keep the placement itself refuses any item, because mayReplace is false. Only Replace
    // needs this early refusal of a folder, and it comes before any decryption is spent.
    if (existing == ExistingPlain::Replace && platform::ItemKind(target) == platform::EntryKind::Directory) {
        return kUnWhitenOutputNotCreated;
    }
    std::u16string plain = folders.work();
    if (AppendPath(plain, u"plain-output") != kAppendPathDone) {
        return kUnWhitenOutputNotCreated;
    }
    int result = DecryptInOnePass(engine, plain, PlainOutputUse::Result);
    if (result == kDecryptFileDone) {
        const Placement how{.hiddenPrefix = u".KSU",
                            .attributes = OldAttributes::Drop,
                            .mode = mode,
                            .mayReplace = existing == ExistingPlain::Replace};
        if (PlaceFinishedFile(plain, target, how, folders.journal()) != kPlaceFileDone) {
            result = kUnWhitenOutputNotCreated;
        }
    }
    // A failed placement has set result above, so the work file is dropped then too. After a
    // success PlaceFinishedFile has already taken it.
    if (result != kDecryptFileDone) {
        DropPlainFile(plain);
    }
    return result;
}

} // namespace kestrum::core
