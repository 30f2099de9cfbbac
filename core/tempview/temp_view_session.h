// TempViewSession: one temporary view of a locked file without its window: the decryption into
// TempView, the viewer, the watch thread, the write-backs with their checks and the clean-up.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/engine/engine_ui.h"
#include "core/engine/job_journal.h"
#include "core/engine/lock_engine.h"
#include "core/engine/lock_job_state.h"
#include "core/engine/unlock_engine.h"
#include "core/tempview/view_desktop.h"
#include "core/tempview/view_watch.h"

namespace kestrum::core {

enum [[nodiscard]] TempViewStartResult : int{
    kTempViewStarted = 0,
    kTempViewNotOpened = 1, // refused or not decrypted; ShowUnlockResult has reported it
    kTempViewNoViewer = 2,  // no application opens the copy; string 203 has been shown
};

// The notes of control 1052.
inline constexpr int kNoteCloseDocument = 201;
inline constexpr int kNoteCloseApplication = 202;
inline constexpr int kNoteEndByUser = 443;
inline constexpr int kStringNoViewer = 203;
inline constexpr int kStringReadOnlyLocked = 273;
inline constexpr int kStringDateAPassed = 274;

// Where the watch thread's requests are carried out (the dialog, on its UI thread).
class WatchHost {
public:
    virtual ~WatchHost() = default;
    // The note becomes string 201.
    virtual void ShowHeldNote() = 0;
    // The note becomes kNoteEndByUser.
    virtual void ShowHandOffNote() = 0;
    // Runs TempViewSession::WriteBack on the UI thread and waits for its outcome. Once the view is
    // ending the host must answer NotRun instead of waiting on a UI thread that waits for the watch.
    virtual WriteBackOutcome WriteBack() = 0;
};

// %APPDATA%/Kestrum/TempView.
std::u16string TempViewFolder();

// The view keeps a journal in TempView: its process, the locked file, the copy (as its one
// temporary) and, as its note, the copy's last-write time at the last write-back.
inline constexpr std::string_view kViewJournalKind = "view";
std::string ViewTimeText(platform::FileTime time);

class TempViewSession {
public:
    // ui: the engines' messages and 274; ownedUi: the messages the view's window owns (203, 273).
    TempViewSession(EngineUi& ui, EngineUi& ownedUi, ViewDesktop& desktop);
    // Stops and joins the watch and cleans up: neither the plain copy nor the key outlives it.
    ~TempViewSession();
    TempViewSession(const TempViewSession&) = delete;
    TempViewSession& operator=(const TempViewSession&) = delete;

    // Wipes what an earlier view left in TempView (made 0700), decrypts the locked file into it,
    // keeps the opening key and wipes it from LockJobState, and opens the copy with its viewer.
    // Every failure has been reported and has removed TempView when it returns.
    [[nodiscard]] int Start(const std::u16string& lockedPath);
    // kNoteCloseDocument when the viewer was seen holding the copy at once, else kNoteCloseApplication.
    int note() const { return note_; }
    const std::u16string& temporaryFile() const { return temporary_; }
    const std::u16string& lockedPath() const { return lockedPath_; }

    // Starts the watch thread after a successful Start; false when it cannot be started.
    [[nodiscard]] bool StartWatch(WatchHost& host);
    // Any thread: false once the watch has ended (its very last step).
    bool watchRunning() const { return watchRunning_.load(); }
    // Any thread: a program may still show the copy (see ViewWatch::viewerMayShowCopy).
    bool viewerMayShowCopy() const { return viewerMayShowCopy_.load(); }
    // Any thread: the watch is to end at its next wait.
    void StopWatch();
    // Waits for the watch thread; the host must be able to answer meanwhile.
    void JoinWatch();

    // UI thread, while the watch waits for it: a read-only locked file is refused (273), else the
    // copy is locked back (274 when date A of the group has passed, ShowLockResult for any other
    // failure). The copy stays for further edits.
    WriteBackOutcome WriteBack();

    // UI thread, once the watch has been joined: writes the copy back when it changed since it was
    // last seen, and answers whether the copy holds edits the locked file lacks.
    [[nodiscard]] bool FinishWriteBack();
    // The message of the last failed write-back again, unless FinishWriteBack has just shown it.
    void ReportLastFailure();
    // Copies the plain copy to a place the user chose; false when the copy fails.
    [[nodiscard]] bool SaveCopyAs(const std::u16string& target);
    // Deletes TempView and wipes the key copy; safe to call again. A copy with edits the locked
    // file lacks that the user did not save elsewhere is moved to Recovered first.
    void Cleanup();

private:
    enum class Failure { None, ReadOnly, DateA, Lock };

    ViewFileState ProbeFile(bool askHolder);
    void RunWatch(WatchHost& host);

    EngineUi& ui_;
    EngineUi& ownedUi_;
    ViewDesktop& desktop_;
    CAesDec decryptor_;
    CAesEnc encryptor_;
    std::u16string lockedPath_;
    std::u16string folder_;
    std::u16string temporary_;
    KeyText key_{};
    int note_ = kNoteCloseApplication;
    std::unique_ptr<ChildProcess> viewer_;
    std::unique_ptr<WatchEvents> events_;
    // Used by the watch thread while it runs and by the UI thread after the join.
    std::optional<ViewWatch> watch_;
    std::thread thread_;
    std::atomic<bool> watchRunning_{false};
    std::atomic<bool> viewerMayShowCopy_{false};
    JobJournal journal_;
    Failure lastFailure_ = Failure::None;
    int lastLockResult_ = 0;
    bool failureShownAtEnd_ = false;
    bool keptElsewhere_ = false;
};

} // namespace kestrum::core
