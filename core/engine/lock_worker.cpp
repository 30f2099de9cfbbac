#include "core/engine/lock_worker.h"

#include "core/engine/job_progress.h"
#include "core/engine/lock_job_state.h"
#include "core/engine/lock_target.h"
#include "core/engine/place_file.h"
#include "core/format/locked_file.h"
#include "core/format/whitening.h"
#include "core/fs/path_append.h"
#include "platform/file.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/file_times.h"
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

// Whitens source into <work>/<its file name> and encrypts that into output, the header's times
// and attributes taken from headerSource.
int WhitenAndEncrypt(CAesEnc& engine, const JobFolders& folders, const std::u16string& source,
                     const std::u16string& headerSource, const std::u16string& output, const char* keyText,
                     int encryptStage) {
    std::u16string whitened = folders.work();
    if (AppendPath(whitened, platform::FindFileName(source)) != kAppendPathDone) {
        return kLockPathTooLong;
    }
    platform::File input;
    if (input.Open(source, "rb") != platform::FileResult::Ok) {
        return kLockSourceUnreadable;
    }
    // Reading the source moves its access time on, and the header takes its times only after the
    // whitening: the lock must record the file's own times, not its own visit.
    platform::FileTimes before;
    const bool timesRead = platform::ReadFileTimes(source, before) == platform::FileResult::Ok;
    int result = PreWhiten(engine.cipher, whitened, std::move(input));
    if (timesRead) {
        platform::ApplyFileTimes(source, platform::FileTimes{{}, before.lastAccess, before.lastWrite});
    }
    if (result == kPreWhitenDone) {
        engine.EnterStage(encryptStage);
        result = EncryptFile(engine.cipher, headerSource, whitened, output, keyText);
    }
    RemoveItem(whitened);
    return result;
}

} // namespace

ProgressJob MakeLockProgressJob(CAesEnc& engine) {
    return MakeEngineProgressJob(engine, kLockTemplate, kLockCaption, kLockBar, LockWorker, PollLockProgress,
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
        PlaceLockedFile(workOutput);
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
        return WhitenAndEncrypt(engine, folders, source, source, output, keyText, kLockFileEncrypting);
    }

    engine.kind = kLockKindFolder;
    engine.EnterStage(kLockFolderPacking);
    std::u16string archive = folders.zip();
    if (AppendPath(archive, std::u16string(platform::FindFileName(source)) + u".zip") != kAppendPathDone) {
        return kLockPathTooLong;
    }
    int packed = engine.archiver.packCancel ? kZipFolderCancelled : engine.archiver.ZipFolder(source, archive);
    if (packed == kZipFolderNamesConverted) {
        TheLockJobState().lockConvertedNames = engine.archiver.ConvertedNames();
    } else if (packed != kZipFolderDone) {
        RemoveItem(archive);
        return packed;
    }
    engine.EnterStage(kLockFolderWhitening);
    const int result = WhitenAndEncrypt(engine, folders, archive, archive, output, keyText, kLockFolderEncrypting);
    RemoveItem(archive);
    return result != kLockDone ? result : packed;
}

void PlaceLockedFile(const std::u16string& workOutput) {
    LockJobState& state = TheLockJobState();
    if (IsSuccess(state.lockResult)) {
        // Only a target the user agreed to replace may exist; one that appeared since the check
        // is not ours to move aside.
        if (platform::FileExists(state.lockTarget) && state.lockOverwrite == 0) {
            state.lockResult = kLockNotPlaced;
        } else if (PlaceFileCopy(workOutput, state.lockTarget, u".KSE", OldAttributes::Drop) != kPlaceFileDone) {
            state.lockResult = kLockNotPlaced;
        }
    }
    if (!IsSuccess(state.lockResult) && !workOutput.empty()) {
        RemoveItem(workOutput);
    }
    WipeKeyText(state.lockGroupId);
    state.lockTargetMode = 0;
}

int PollLockProgress(CAesEnc& engine) {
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
            percent = stage == 1 ? static_cast<int>(w / 2) : stage == 2 ? static_cast<int>((e + 100) / 2) : 0;
        } else if (engine.kind == kLockKindFolder) {
            percent = stage == 1   ? static_cast<int>(z / 3)
                      : stage == 2 ? static_cast<int>((w + 100) / 3)
                      : stage == 3 ? static_cast<int>((e + 200) / 3)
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
