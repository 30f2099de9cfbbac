#include "core/regroup/change_worker.h"

#include "core/engine/engine_paths.h"
#include "core/engine/job_progress.h"
#include "core/engine/place_file.h"
#include "core/engine/unlock_names.h"
#include "core/format/lock_header.h"
#include "core/format/locked_file.h"
#include "core/format/plain_twin.h"
#include "core/format/whitening.h"
#include "core/fs/path_append.h"
#include "core/groups/group_dates.h"
#include "core/regroup/change_group.h"
#include "core/regroup/change_job_state.h"
#include "core/regroup/find_current_group.h"
#include "platform/file.h"
#include "platform/file_attributes.h"
#include "platform/path.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

constexpr int kChangeTemplate = 152;
constexpr int kChangeBar = 1015;
constexpr std::u16string_view kSafetyPrefix = u".KSC";

[[nodiscard]] bool Join(const std::u16string& folder, std::u16string_view name, std::u16string& path) {
    std::u16string formed = folder;
    if (AppendPath(formed, name) != kAppendPathDone) {
        return false;
    }
    path = std::move(formed);
    return true;
}

// The plain copy's path: ChGp/<plain name> for a locked file, the job's Zip/<name>.zip for a
// locked folder.
[[nodiscard]] int PlainCopyPath(const JobFolders& folders, const std::u16string& source, std::u16string& plain) {
    if (IsLockedFolderName(source)) {
        return MakeZipCopyPath(folders.zip(), source, plain) == kUnlockNameFormed ? kChangeDone : kChangePathTooLong;
    }
    std::u16string name;
    if (const int named = MakeUnlockNameBeside(source, name); named != kUnlockNameFormed) {
        return named;
    }
    const std::u16string chgp = DataSubFolder(u"ChGp");
    if (chgp.empty()) {
        return kChangeNoWorkFolder;
    }
    return Join(chgp, name, plain) ? kChangeDone : kChangePathTooLong;
}

[[nodiscard]] int DecryptSource(CGroupConf& engine, const JobFolders& folders, const std::u16string& source) {
    ChangeJobState& state = TheChangeJobState();
    if (source.size() >= platform::kMaxPath) {
        return kChangePathTooLong;
    }
    if (!IsUnlockableName(source)) {
        return kChangeNotLockedName;
    }
    // The change would put the file a link leads to into a group someone else may hold, at the link's name.
    if (IsLinkAtName(source)) {
        return kChangeItemIsLink;
    }
    // ChGp, Work and Zip are emptied around every change: the item would go with them.
    if (TouchesDataFolder(source)) {
        return kChangeInDataFolder;
    }
    if (IsLockedFile(source) != kIsLockedFileYes) {
        return kChangeNotLocked;
    }
    if (const int found = FindGroupForChange(engine, source); found != kChangeDone) {
        return found;
    }
    // No work copy is written (the body is decrypted as it is encrypted anew), but a name that
    // fits none is refused as before.
    if (std::u16string workCopy; MakeWorkCopyPath(folders.work(), source, workCopy) != kUnlockNameFormed) {
        return kChangePathTooLong;
    }
    engine.kind = IsLockedFolderName(source) ? kChangeKindFolder : kChangeKindFile;
    engine.EnterStage(kChangeDecrypting);
    std::u16string plain;
    if (const int named = PlainCopyPath(folders, source, plain); named != kChangeDone) {
        return named;
    }
    if (const int read =
            ReadLockedItemTimes(source, engine.itemTimes, engine.itemAttributes, kChangeDone, kChangeHeaderUnreadable);
        read != kChangeDone) {
        return read;
    }
    // The body is checked here as far as its plain digest reaches; it is decrypted whole, and its
    // whitening left as it is, while it is encrypted with the new key, so no plain copy is written.
    // Its name still gives the new header its extension and the checks below.
    const int decrypted = engine.relock.Open(source, state.currentKey.data(), state.changeDateFlag != 0);
    if (decrypted != kDecryptFileDone) {
        return decrypted;
    }
    engine.plainPath = plain;
    engine.EnterStage(kChangeUnWhitening);
    // A Cancel that arrives once the decryption has been checked stops the job as one in the
    // un-whitening.
    return DecryptCancelFlag.load() ? static_cast<int>(kUnWhitenCancelled) : kChangeDone;
}

// The new group and the plain copy before anything is locked again.
[[nodiscard]] int CheckNewGroup(const CGroupConf& engine) {
    const ChangeJobState& state = TheChangeJobState();
    const int dates = CheckGroupDates(std::string_view(state.newGroupId.data()));
    if (dates == kDateAPassed || dates == kBothDatesPassed) {
        return kChangeNewDateAPassed;
    }
    if (IsUnlockableName(engine.plainPath)) {
        return kChangeNotLockedName;
    }
    return kChangeDone;
}

} // namespace

ProgressJob MakeChangeGroupProgressJob(CGroupConf& engine) {
    return MakeEngineProgressJob(engine, kChangeTemplate, 0, kChangeBar, ChangeGroupWorker, PollChangeGroupProgress,
                                 CancelChangeGroup);
}

void ChangeGroupWorker(CGroupConf& engine) {
    ChangeJobState& state = TheChangeJobState();
    // A leftover of an earlier change; the plain copy's path is made anew below either way.
    (void)DeleteChangeGroupFolder();
    {
        JobFolders folders;
        std::u16string newLocked;
        int result;
        if (engine.cancelRequested) {
            result = kChangeCancelled;
        } else if (!folders.Create("change")) {
            result = kChangeNoWorkFolder;
        } else {
            result = DecryptForChange(engine, folders);
            if (result == kChangeDone) {
                engine.decrypted = 1;
                result = CheckNewGroup(engine);
                if (result == kChangeDone) {
                    result = ReencryptForChange(engine, folders, newLocked);
                }
            }
        }
        state.changeResult = result;
        // The old item may only be moved aside and deleted once nothing of ours holds it open.
        engine.relock.Close();
        ReplaceRegroupedItem(engine, newLocked, folders.journal());
    }
    // Nothing plain was written; a folder that stays goes at the next change or start.
    (void)DeleteChangeGroupFolder();
    engine.percent = 100;
    engine.workerDone = 1;
}

int DecryptForChange(CGroupConf& engine, const JobFolders& folders) {
    ChangeJobState& state = TheChangeJobState();
    state.changeSource = state.changePath;
    const int result = DecryptSource(engine, folders, state.changeSource);
    state.changeSource.clear();
    return result;
}

int ReencryptForChange(CGroupConf& engine, const JobFolders& folders, std::u16string& newLocked) {
    const ChangeJobState& state = TheChangeJobState();
    if (engine.cancelRequested) {
        return kChangeCancelled;
    }
    if (IsKeyTextEmpty(state.newGroupId)) {
        return kChangeNoGroups;
    }
    if (!Join(folders.work(), platform::FindFileName(state.changePath), newLocked)) {
        return kChangePathTooLong;
    }
    if (engine.cancelRequested) {
        return kChangeCancelled;
    }
    int result = EncryptPlainCopy(engine, folders, newLocked);
    if (engine.cancelRequested) {
        // Locked data in the job's own folder, which goes with the job.
        (void)RemoveItem(newLocked);
        result = kChangeCancelled;
    }
    return result;
}

int EncryptPlainCopy(CGroupConf& engine, const JobFolders& folders, const std::u16string& newLocked) {
    const ChangeJobState& state = TheChangeJobState();
    engine.EnterStage(kChangeWhitening);
    // No whitened copy is written (the body keeps the whitening it was decrypted with), but a name
    // that fits none is refused as before.
    if (std::u16string whitened; !Join(folders.work(), platform::FindFileName(engine.plainPath), whitened)) {
        return kChangePathTooLong;
    }
    if (engine.cancelRequested) {
        return kChangeCancelled;
    }
    engine.EnterStage(kChangeEncrypting);
    // The header keeps the item's own times (creation included) and the attributes a plain copy
    // given the recorded ones would show.
    const std::uint32_t attributes = platform::AttributesOf(
        platform::EntryKind::File, (engine.itemAttributes & platform::kFileAttributeReadOnly) != 0 ? 0 : 0200,
        platform::FindFileName(engine.plainPath));
    return engine.relock.LockAgain(engine.itemTimes, attributes, engine.plainPath, newLocked, state.newGroupId.data());
}

void ReplaceRegroupedItem(CGroupConf& engine, const std::u16string& newLocked, JobJournal& journal) {
    ChangeJobState& state = TheChangeJobState();
    const Placement how{.hiddenPrefix = kSafetyPrefix, .attributes = OldAttributes::Restore};
    if (state.changeResult == kChangeDone &&
        PlaceFinishedFile(newLocked, state.changePath, how, journal) != kPlaceFileDone) {
        state.changeResult = kChangeNotPlaced;
    }
    if (!newLocked.empty()) {
        // Locked data in the job's own folder, which goes with the job.
        (void)RemoveItem(newLocked);
    }
    engine.plainPath.clear();
    WipeKeyText(state.newGroupId);
}

int PollChangeGroupProgress(CGroupConf& engine) {
    int percent = 0;
    if (engine.workerDone) {
        percent = 100;
    } else {
        const CipherContext& c = engine.cipher;
        switch (engine.stage) {
        case kChangeDecrypting:
            percent = static_cast<int>(Ratio(c.decBlocksDone, c.decBlocksTotal) / 4);
            break;
        case kChangeUnWhitening:
            percent = static_cast<int>((Ratio(c.whitenChunksDone, c.whitenChunksTotal) + 100) / 4);
            break;
        case kChangeWhitening:
            percent = static_cast<int>((Ratio(c.whitenChunksDone, c.whitenChunksTotal) + 200) / 4);
            break;
        case kChangeEncrypting:
            percent =
                c.encBlocksTotal == 0 ? 75 : static_cast<int>((Ratio(c.encBlocksDone, c.encBlocksTotal) + 300) / 4);
            break;
        default:
            break;
        }
    }
    engine.percent = percent;
    return percent;
}

void CancelChangeGroup(CGroupConf& engine) {
    engine.cancelRequested = 1;
    DecryptCancelFlag = true;
    EncryptCancelFlag = true;
}

} // namespace kestrum::core
