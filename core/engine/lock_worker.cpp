#include "core/engine/lock_worker.h"

#include "core/engine/job_progress.h"
#include "core/engine/lock_job_state.h"
#include "core/engine/lock_target.h"
#include "core/engine/place_file.h"
#include "core/format/header_times.h"
#include "core/format/locked_file.h"
#include "core/format/plain_twin.h"
#include "core/fs/path_append.h"
#include "platform/file.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/file_times.h"
#include "platform/item_stamp.h"
#include "platform/path.h"

namespace kestrum::core {

namespace {

constexpr int kLockTemplate = 135;
constexpr int kLockCaption = 161;
constexpr int kLockBar = 1015;

bool IsSuccess(int result) {
    return result == kLockDone || result == kLockNamesConverted;
}

void Finish(CAesEnc& engine, int result) {
    TheLockJobState().lockResult = result;
    engine.percent = 100;
}

// The source as the lock first read it: only a source that is still so afterwards may be deleted,
// and only its access time, which the reading moved on, is set back.
struct SourceSeen {
    bool known = false;
    platform::ItemStamp stamp;
    platform::FileTimes times;
};

SourceSeen LookAtSource(const std::u16string& source) {
    SourceSeen seen;
    seen.known = platform::ReadItemStamp(source, seen.stamp) == platform::FileResult::Ok &&
                 platform::ReadFileTimes(source, seen.times) == platform::FileResult::Ok;
    return seen;
}

// A source that is not as it was before the lock read it (a line appended, a file added) must not
// be deleted with the change.
void NoteIfChanged(const std::u16string& source, const SourceSeen& seen) {
    platform::ItemStamp now;
    if (!seen.known || platform::ReadItemStamp(source, now) != platform::FileResult::Ok || !(now == seen.stamp)) {
        TheLockJobState().lockSourceChanged = 1;
    }
}

// Sets the access time back unless the file changed meanwhile: its last-write time is never set
// back, so a save made while it was read stays newer than what was locked.
void RestoreAccessTime(const std::u16string& source, const SourceSeen& seen) {
    platform::ItemStamp now;
    if (seen.known && platform::ReadItemStamp(source, now) == platform::FileResult::Ok && now.SameContent(seen.stamp)) {
        // Only the access time; the content is not touched either way.
        (void)platform::ApplyFileTimes(source, platform::FileTimes{{}, seen.times.lastAccess, {}});
    }
}

// Locks source into output in one pass (whitened, digested and encrypted on the way), the header
// carrying the times and attributes the source had before it was read. A Cancel in the stage
// before ends the job there.
[[nodiscard]] int LockInOnePass(CAesEnc& engine, const std::u16string& source, const std::u16string& output,
                                const char* keyText, int encryptStage) {
    HeaderTimes headerTimes;
    const std::uint32_t attributes = platform::GetFileAttributes(source);
    if (!detail::ReadSourceTimes(source, headerTimes) || attributes == platform::kInvalidFileAttributes) {
        return kLockSourceUnreadable;
    }
    if (engine.cancelRequested) {
        return kLockCancelled;
    }
    engine.EnterStage(encryptStage);
    const int result = LockPlainFile(engine.cipher, headerTimes, attributes, source, output, keyText);
    return result == kEncryptFileInputNotOpened ? kLockSourceUnreadable : result;
}

} // namespace

ProgressJob MakeLockProgressJob(CAesEnc& engine) {
    return MakeEngineProgressJob(engine, kLockTemplate, kLockCaption, kLockBar, LockWorker, LockProgressPoller,
                                 CancelLock);
}

void LockWorker(CAesEnc& engine) {
    {
        JobFolders folders;
        std::u16string workOutput;
        if (folders.Create()) {
            LockToWork(engine, folders, workOutput);
        } else {
            Finish(engine, kLockNoWorkFolder);
        }
        PlaceLockedFile(engine, workOutput, folders.journal());
    }
    engine.percent = 100;
    engine.workerDone = 1;
}

void LockToWork(CAesEnc& engine, const JobFolders& folders, std::u16string& workOutput) {
    LockJobState& state = TheLockJobState();
    if (engine.cancelRequested) {
        Finish(engine, kLockCancelled);
        return;
    }
    if (IsKeyTextEmpty(state.lockGroupId)) {
        Finish(engine, kLockNoKey);
        return;
    }
    if (MakeWorkLockName(folders.work(), state.lockSource, workOutput) != kLockTargetNamed) {
        workOutput.clear();
        Finish(engine, kLockPathTooLong);
        return;
    }
    int result = LockOneItem(engine, folders, state.lockSource, workOutput, state.lockGroupId.data());
    if (engine.cancelRequested) {
        result = kLockCancelled;
    }
    Finish(engine, result);
}

int LockOneItem(CAesEnc& engine, const JobFolders& folders, const std::u16string& source, const std::u16string& output,
                const char* keyText) {
    if (engine.cancelRequested) {
        return kLockCancelled;
    }
    const bool folder = (platform::GetFileAttributes(source) & platform::kFileAttributeDirectory) != 0;
    if (!folder) {
        engine.kind = kLockKindFile;
        engine.EnterStage(kLockFileWhitening);
        const SourceSeen seen = LookAtSource(source);
        TheLockJobState().lockSourceStamp =
            seen.known ? platform::TreeStamp{{source}, {seen.stamp}} : platform::TreeStamp{};
        const int result = LockInOnePass(engine, source, output, keyText, kLockFileEncrypting);
        NoteIfChanged(source, seen);
        RestoreAccessTime(source, seen);
        return result;
    }

    engine.kind = kLockKindFolder;
    engine.EnterStage(kLockFolderPacking);
    std::u16string archive = folders.zip();
    if (AppendPath(archive, std::u16string(platform::FindFileName(source)) + u".zip") != kAppendPathDone) {
        return kLockPathTooLong;
    }
    // Compared again once the archive is encrypted and in place: a save made until then is in no
    // locked folder.
    if (platform::ReadTreeStamp(source, TheLockJobState().lockSourceStamp) != platform::FileResult::Ok) {
        TheLockJobState().lockSourceStamp = {};
    }
    int packed = engine.archiver.packCancel ? kZipFolderCancelled : engine.archiver.ZipFolder(source, archive);
    if (packed == kZipFolderNamesConverted) {
        TheLockJobState().lockConvertedNames = engine.archiver.ConvertedNames();
    } else if (packed != kZipFolderDone) {
        TheLockJobState().lockRefusedEntry = engine.archiver.refusedEntry;
        DropPlainFile(archive);
        return packed;
    }
    engine.EnterStage(kLockFolderWhitening);
    const int result = LockInOnePass(engine, archive, output, keyText, kLockFolderEncrypting);
    DropPlainFile(archive);
    return result != kLockDone ? result : packed;
}

void PlaceLockedFile(CAesEnc& engine, const std::u16string& workOutput, JobJournal& journal) {
    LockJobState& state = TheLockJobState();
    if (IsSuccess(state.lockResult) && engine.cancelRequested) {
        state.lockResult = kLockCancelled;
    }
    if (IsSuccess(state.lockResult)) {
        // Only a target the user agreed to replace may exist; one that appeared since the check
        // is not ours to replace.
        const Placement how{.hiddenPrefix = u".KSE", .mayReplace = state.lockOverwrite != 0};
        if (PlaceFinishedFile(workOutput, state.lockTarget, how, journal) != kPlaceFileDone) {
            state.lockResult = kLockNotPlaced;
        }
    }
    if (!IsSuccess(state.lockResult) && !workOutput.empty()) {
        // Locked data in the job's own folder, which goes with the job.
        (void)RemoveItem(workOutput);
    }
    WipeKeyText(state.lockGroupId);
    state.lockTargetMode = 0;
}

int LockProgressPoller(CAesEnc& engine) {
    int percent = 0;
    if (engine.workerDone) {
        percent = 100;
    } else {
        const CipherContext& c = engine.cipher;
        const std::int64_t e = Ratio(c.encBlocksDone, c.encBlocksTotal);
        const std::int64_t w = Ratio(c.whitenChunksDone, c.whitenChunksTotal);
        const std::int64_t z = Ratio(engine.archiver.packDone, engine.archiver.packTotal);
        const int stage = engine.stage;
        if (engine.kind == kLockKindFile) {
            // The whitening stage only reads the source's times: the one pass is the encrypting stage.
            percent = stage == 1 ? static_cast<int>(w / 2) : stage == 2 ? static_cast<int>(e) : 0;
        } else if (engine.kind == kLockKindFolder) {
            percent = stage == 1   ? static_cast<int>(z / 3)
                      : stage == 2 ? static_cast<int>((w + 100) / 3)
                      : stage == 3 ? static_cast<int>((2 * e + 100) / 3)
                                   : 0;
        }
    }
    engine.percent = percent;
    return percent;
}

void CancelLock(CAesEnc& engine) {
    engine.cancelRequested = 1;
    engine.archiver.packCancel = 1;
    EncryptCancelFlag = true;
}

} // namespace kestrum::core
