#include "core/engine/unlock_worker.h"

#include <unistd.h>

#include <vector>

#include "core/engine/folder_merge.h"
#include "core/engine/job_progress.h"
#include "core/engine/lock_job_state.h"
#include "core/engine/place_file.h"
#include "core/engine/plain_output.h"
#include "core/engine/unlock_names.h"
#include "core/format/locked_file.h"
#include "core/format/plain_twin.h"
#include "core/format/whitening.h"
#include "core/fs/delete_helpers.h"
#include "platform/durable_file.h"
#include "platform/file.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/tree_walker.h"

namespace kestrum::core {

namespace {

constexpr int kUnlockTemplate = 133;
constexpr int kUnlockCaption = 178;
constexpr int kUnlockBar = 1012;

constexpr unsigned kStagingMode = 0700;

// The folder just made under the hidden name, as it was made: the user's, private and empty. A folder
// of the victim's that another user moved to the name before it was opened is never written into,
// placed or deleted.
[[nodiscard]] bool IsFreshStaging(const platform::Folder& staging) {
    std::vector<platform::WalkEntry> entries;
    return staging.Status().owner == ::geteuid() &&
           staging.Status().mode == (kStagingMode & platform::DefaultFolderMode()) &&
           staging.List(entries) == platform::FileResult::Ok && entries.empty();
}

} // namespace

ProgressJob MakeUnlockProgressJob(CAesDec& engine) {
    return MakeEngineProgressJob(engine, kUnlockTemplate, kUnlockCaption, kUnlockBar, UnlockWorker,
                                 UnlockProgressPoller, CancelUnlock);
}

void UnlockWorker(CAesDec& engine) {
    LockJobState& state = TheLockJobState();
    {
        JobFolders folders;
        const int result = folders.Create() ? DecryptToTarget(engine, folders) : kUnlockNoWorkFolder;
        engine.percent = 100;
        state.unlockResult = result;
    }
    engine.workerDone = 1;
}

int DecryptToTarget(CAesDec& engine, JobFolders& folders) {
    LockJobState& state = TheLockJobState();
    const bool folder = IsLockedFolderName(state.unlockSource);
    engine.kind = folder ? kUnlockKindFolder : kUnlockKindFile;
    if (!folder) {
        return UnlockIntoPlace(engine, folders, state.unlockTarget,
                               state.unlockOverwrite ? ExistingPlain::Replace : ExistingPlain::Keep,
                               NewFileMode::UserDefault);
    }

    std::u16string archive;
    if (MakeZipCopyPath(folders.zip(), state.unlockSource, archive) != kUnlockNameFormed) {
        return kUnlockPathTooLong;
    }
    int result = DecryptInOnePass(engine, archive, PlainOutputUse::ReadAgain);
    if (result == kDecryptFileDone) {
        engine.EnterStage(kUnlockUnpacking);
        result = engine.archiver.unpackCancel
                     ? kUnlockCancelled
                     : UnpackIntoPlace(engine, folders.journal(), archive, PlainFolderOf(state.unlockTarget));
        if (result == kUnzipFolderNamesChanged) {
            state.unlockConvertedNames = engine.archiver.ConvertedNames();
        }
    }
    DropPlainFile(archive);
    return result;
}

int UnpackIntoPlace(CAesDec& engine, JobJournal& journal, const std::u16string& archive,
                    const std::u16string& plainFolder) {
    // The tree is unpacked under a hidden name beside the folder and appears under its name only
    // once it is whole: renamed in, or, over a folder the user agreed to replace, moved in file by
    // file (what that folder holds besides the archive's files stays). The hidden folder is made
    // here, private to the user until it is placed, and held open throughout: what another user puts
    // at its name meanwhile is never written into nor placed. The journal records it with its
    // identity, so that nothing else moved to its name is taken for it.
    std::u16string hidden;
    std::u16string parentPath(platform::FindFolder(plainFolder));
    platform::Folder parent;
    if (journal.FreeHiddenName(parentPath, u".KSU", u"", hidden) != platform::FileResult::Ok ||
        !journal.SetItem(plainFolder)) {
        return kUnlockPathTooLong;
    }
    const std::string hiddenName = platform::ToUtf8(platform::FindFileName(hidden));
    const std::string plainName = platform::ToUtf8(platform::FindFileName(plainFolder));
    platform::Folder staging;
    const bool ours = parent.Open(parentPath.empty() ? u"." : parentPath) == platform::FileResult::Ok &&
                      parent.MakeFolder(hiddenName, kStagingMode) == platform::FileResult::Ok &&
                      staging.OpenChild(parent, hiddenName) == platform::FileResult::Ok && IsFreshStaging(staging);
    int result = ours && journal.AddTemporary(hidden, staging.Status().identity)
                     ? engine.archiver.UnzipFolder(archive, staging, hidden, plainFolder)
                     : kUnzipFolderEntryFailed;
    // Gone before the flush, the archive's pages are never written to the disk only to be deleted.
    DropPlainFile(archive);
    const auto whole = [&] {
        return result == kUnzipFolderDone || result == kUnzipFolderNamesChanged || result == kUnzipFolderNotCreated;
    };
    if (whole() && platform::SyncFileSystemOf(hidden) != platform::FileResult::Ok) {
        result = kUnzipFolderEntryFailed;
    }
    bool placed = false;
    if (whole()) {
        platform::ItemStatus atName;
        if (!platform::FileExists(plainFolder)) {
            // Placed only while the hidden name still holds this very folder.
            placed = parent.Look(hiddenName, atName) == platform::FileResult::Ok &&
                     atName.identity == staging.Status().identity &&
                     parent.Rename(hiddenName, parent, plainName, false) == platform::FileResult::Ok;
            if (!placed || staging.SetMode(platform::DefaultFolderMode()) != platform::FileResult::Ok) {
                result = kUnzipFolderEntryFailed;
            }
        } else if (!MergeFolderInto(staging, plainFolder)) {
            // A read-only file, or an item of another kind, of the same name stays as it was.
            result = kUnzipFolderNotCreated;
        }
        // Until the unpacked items' names are on disk the locked folder is their only sure copy; the
        // unpacking itself went well, so the failure is the placement's.
        if (whole() && platform::SyncFolderOf(plainFolder) != platform::FileResult::Ok) {
            result = kUnzipFolderEntryFailed;
        }
    }
    // Once placed the tree is no temporary: whatever is moved to its old name is not ours. Otherwise
    // what the staging folder still holds goes through its descriptor; a partial tree that cannot go
    // stays recorded for the job's end or the sweep.
    if (placed || (ours && platform::DeleteHeldTree(parent, hiddenName, staging, hidden.size()))) {
        // The in-memory record is what the job's end acts on; a failed write leaves the sweep a
        // temporary that is gone or none of ours.
        (void)journal.DropTemporary(hidden);
    }
    // A record left as it was still names the tree, which the sweep then removes if it is there.
    (void)journal.Settle();
    return result;
}

int UnlockProgressPoller(CAesDec& engine) {
    int percent = 0;
    if (engine.workerDone) {
        percent = 100;
    } else {
        const CipherContext& c = engine.cipher;
        const std::int64_t p1 = Ratio(c.decBlocksDone, c.decBlocksTotal);
        const std::int64_t p2 = Ratio(c.whitenChunksDone, c.whitenChunksTotal);
        const std::int64_t p3 = Ratio(engine.archiver.unpackIndex, engine.archiver.unpackTotal);
        const int stage = engine.stage;
        if (engine.kind == kUnlockKindFile) {
            // Decrypting and un-whitening are one pass, counted in the second stage.
            percent = stage == 1 ? static_cast<int>(p1 / 2) : stage == 2 ? static_cast<int>(p2) : 0;
        } else {
            percent = stage == 1   ? static_cast<int>(p1 / 3)
                      : stage == 2 ? static_cast<int>(p2 * 2 / 3)
                      : stage == 3 ? static_cast<int>((p3 + 200) / 3)
                                   : 0;
        }
    }
    engine.percent = percent;
    return percent;
}

void CancelUnlock(CAesDec& engine) {
    engine.archiver.unpackCancel = 1;
    DecryptCancelFlag = true;
}

} // namespace kestrum::core
