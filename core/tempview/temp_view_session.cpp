#include "core/tempview/temp_view_session.h"

#include <string_view>
#include <system_error>

#include "core/engine/lock_item.h"
#include "core/engine/recovered_copies.h"
#include "core/engine/relock_temp_view.h"
#include "core/engine/temp_view_decrypt.h"
#include "core/engine/unlock_item.h"
#include "core/engine/unlock_worker.h"
#include "core/fs/delete_helpers.h"
#include "core/tempview/view_leftovers.h"
#include "platform/dir_listing.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/file_times.h"
#include "platform/folders.h"

namespace kestrum::core {

namespace {

constexpr unsigned kWarning = MB_OK | MB_ICONWARNING;

void RemoveViewFolder(const std::u16string& folder) {
    const std::optional<platform::EntryKind> kind = platform::ItemKind(folder);
    if (!kind) {
        return;
    }
    if (*kind == platform::EntryKind::Directory) {
        // A view folder that stays is rescued and removed at the next start.
        (void)DeleteFolderTree(folder);
    } else {
        // A file or a link in its place is removed itself; a link is never followed.
        // A failure shows in the delete.
        (void)platform::SetFileAttributes(folder, 0);
        // A stray item in the view folder's place; the next start refuses the folder if it stays.
        (void)platform::DeletePlainFile(folder);
    }
}

// An earlier view that crashed may have left its plain copy behind: an edited one is kept in
// Recovered, and the rest goes before a new view starts.
[[nodiscard]] bool PrepareViewFolder(const std::u16string& folder) {
    RescueLeftoverView();
    RemoveViewFolder(folder);
    if (platform::CreateDirectories(platform::KestrumDataFolder(), 0700) != platform::FileResult::Ok) {
        return false;
    }
    return !platform::FileExists(folder) && platform::EnsurePrivateFolder(folder);
}

} // namespace

std::u16string TempViewFolder() {
    return platform::KestrumDataFolder() + u"/TempView";
}

std::string ViewTimeText(platform::FileTime time) {
    return std::to_string(time.ticks);
}

TempViewSession::TempViewSession(EngineUi& ui, EngineUi& ownedUi, ViewDesktop& desktop)
    : ui_(ui), ownedUi_(ownedUi), desktop_(desktop) {}

TempViewSession::~TempViewSession() {
    StopWatch();
    JoinWatch();
    Cleanup();
}

int TempViewSession::Start(const std::u16string& lockedPath) {
    lockedPath_ = lockedPath;
    folder_ = TempViewFolder();
    LockJobState& state = TheLockJobState();
    if (!PrepareViewFolder(folder_)) {
        state.unlockResult = kUnlockNoWorkFolder;
        ShowUnlockResult(ui_);
        return kTempViewNotOpened;
    }

    const int decrypted = DecryptForTempView(ui_, decryptor_, lockedPath);
    key_ = state.unlockKey;
    WipeKeyText(state.unlockKey);
    if (decrypted != kTempViewDecrypted) {
        Cleanup();
        ShowUnlockResult(ui_);
        return kTempViewNotOpened;
    }
    temporary_ = decryptor_.temporaryFile;
    platform::FileTimes times;
    if (platform::ReadFileTimes(temporary_, times) != platform::FileResult::Ok) {
        times = {};
    }
    // Without its journal a killed view could not tell its unsaved edits from the locked file's.
    if (!journal_.Begin(folder_, kViewJournalKind) || !journal_.SetItem(lockedPath) ||
        !journal_.AddTemporary(temporary_) || !journal_.SetNote(ViewTimeText(times.lastWrite))) {
        Cleanup();
        state.unlockResult = kUnlockNoWorkFolder;
        ShowUnlockResult(ui_);
        return kTempViewNotOpened;
    }

    OpenedViewer opened = desktop_.Open(temporary_);
    if (!opened.started) {
        ownedUi_.Message(kStringNoViewer, kWarning);
        Cleanup();
        return kTempViewNoViewer;
    }
    viewer_ = std::move(opened.process);
    const bool held = platform::FileExists(temporary_) && desktop_.IsHeld(temporary_);
    note_ = held ? kNoteCloseDocument : kNoteCloseApplication;
    watch_.emplace(!held, times.lastWrite);
    viewerMayShowCopy_.store(true);
    events_ = desktop_.Watch(folder_, held ? nullptr : viewer_.get());
    return kTempViewStarted;
}

bool TempViewSession::StartWatch(WatchHost& host) {
    if (!watch_ || !events_ || thread_.joinable()) {
        return false;
    }
    watchRunning_.store(true);
    try {
        thread_ = std::thread([this, &host] { RunWatch(host); });
    } catch (const std::system_error&) {
        watchRunning_.store(false);
        return false;
    }
    return true;
}

void TempViewSession::StopWatch() {
    if (events_) {
        events_->Stop();
    }
}

void TempViewSession::JoinWatch() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TempViewSession::RunWatch(WatchHost& host) {
    while (true) {
        const WatchEvent event = events_->Next();
        const bool probed = event == WatchEvent::QuietSecond || event == WatchEvent::ViewerHandedOff;
        const ViewFileState file = probed ? ProbeFile(event == WatchEvent::QuietSecond) : ViewFileState{};
        const WatchStep step = watch_->OnEvent(event, file);
        viewerMayShowCopy_.store(watch_->viewerMayShowCopy());
        switch (step) {
        case WatchStep::Wait:
            break;
        case WatchStep::NoteHeld:
            events_->StopWatchingViewer();
            host.ShowHeldNote();
            break;
        case WatchStep::NoteHandedOff:
            host.ShowHandOffNote();
            break;
        case WatchStep::WriteBack:
            watch_->WriteBackDone(host.WriteBack());
            break;
        case WatchStep::End:
            watchRunning_.store(false);
            return;
        }
    }
}

ViewFileState TempViewSession::ProbeFile(bool askHolder) {
    ViewFileState file;
    platform::FileTimes times;
    const platform::FileResult read = platform::ReadFileTimes(temporary_, times);
    file.exists = read == platform::FileResult::Ok || platform::FileExists(temporary_);
    file.readable = read == platform::FileResult::Ok;
    file.lastWrite = times.lastWrite;
    file.held = askHolder && file.exists && desktop_.IsHeld(temporary_);
    file.folderInUse = askHolder && desktop_.IsFolderInUse(folder_);
    return file;
}

WriteBackOutcome TempViewSession::WriteBack() {
    const std::uint32_t attributes = platform::GetFileAttributes(lockedPath_);
    if (attributes != platform::kInvalidFileAttributes && (attributes & platform::kFileAttributeReadOnly) != 0) {
        ownedUi_.Message(kStringReadOnlyLocked, kWarning);
        lastFailure_ = Failure::ReadOnly;
        return WriteBackOutcome::Failed;
    }
    // Taken before the lock reads the copy: a save made meanwhile must not pass for written back.
    platform::FileTimes before;
    const bool timesRead = platform::ReadFileTimes(temporary_, before) == platform::FileResult::Ok;
    const int result = RelockTempView(encryptor_, temporary_, std::string_view(key_.data()), lockedPath_);
    if (result == kRelockDone) {
        if (timesRead) {
            // A note left older only makes a leftover copy count as changed and be kept: the safe side.
            (void)journal_.SetNote(ViewTimeText(before.lastWrite));
        }
        lastFailure_ = Failure::None;
        return WriteBackOutcome::Written;
    }
    if (result == kRelockDateAPassed) {
        ui_.Message(kStringDateAPassed, kWarning);
        lastFailure_ = Failure::DateA;
    } else {
        ShowLockResult(ui_);
        lastFailure_ = Failure::Lock;
        lastLockResult_ = result;
    }
    return WriteBackOutcome::Failed;
}

bool TempViewSession::FinishWriteBack() {
    failureShownAtEnd_ = false;
    if (!watch_ || temporary_.empty()) {
        return false;
    }
    ViewFileState file = ProbeFile(false);
    if (watch_->FinalCheck(file) == WatchStep::WriteBack) {
        const WriteBackOutcome outcome = WriteBack();
        watch_->WriteBackDone(outcome);
        failureShownAtEnd_ = outcome == WriteBackOutcome::Failed;
        file = ProbeFile(false);
    }
    return watch_->HasUnsavedEdits(file);
}

void TempViewSession::ReportLastFailure() {
    if (failureShownAtEnd_) {
        return;
    }
    switch (lastFailure_) {
    case Failure::None:
        break;
    case Failure::ReadOnly:
        ownedUi_.Message(kStringReadOnlyLocked, kWarning);
        break;
    case Failure::DateA:
        ui_.Message(kStringDateAPassed, kWarning);
        break;
    case Failure::Lock:
        TheLockJobState().lockResult = lastLockResult_;
        ShowLockResult(ui_);
        break;
    }
}

bool TempViewSession::SaveCopyAs(const std::u16string& target) {
    keptElsewhere_ = !temporary_.empty() && platform::CopyFileTo(temporary_, target, false) == platform::FileResult::Ok;
    return keptElsewhere_;
}

void TempViewSession::Cleanup() {
    // Edits the locked file lacks are never deleted with the view: unless the user kept them
    // elsewhere they go to Recovered, and the next start says where.
    bool editsSafe = true;
    if (watch_ && !keptElsewhere_ && !temporary_.empty() && watch_->HasUnsavedEdits(ProbeFile(false))) {
        editsSafe = !KeepRecoveredCopy(temporary_).empty();
    }
    // Edits that could not be moved stay in the view folder with its journal: the next start's
    // rescue keeps them.
    if (!folder_.empty() && editsSafe) {
        RemoveViewFolder(folder_);
    }
    WipeKeyText(key_);
}

} // namespace kestrum::core
