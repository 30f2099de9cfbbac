// ViewWatch: the temporary view's watch as a state machine over the watch's events and the plain
// copy's state; it decides when the copy is written back and when the view is over.
#pragma once

#include "platform/file_times.h"

namespace kestrum::core {

// What the watch's wait ended with.
enum class [[nodiscard]] WatchEvent{
    FolderChanged, // something in the view folder was written; the quiet second starts again
    ViewerEnded,   // the watched viewer process ended
    // The viewer ended right after its start. Unless it saved the copy, it handed the file to a program
    // that was already running, so only the user can tell when the view is over.
    ViewerHandedOff,
    QuietSecond, // a second without a change: time for the check
    Stopped,     // the view is ending from outside (a quit): the watch ends at once
};

// The plain copy as the check finds it.
struct ViewFileState {
    bool exists = false;
    bool held = false;        // a viewer has it open
    bool readable = false;    // its last-write time could be read
    bool folderInUse = false; // a program works in the view's folder (a viewer that handed it on)
    platform::FileTime lastWrite;
};

// What the watch must do after an event.
enum class [[nodiscard]] WatchStep{
    Wait,          // nothing; wait for the next event
    NoteHeld,      // the viewer holds the file: the process is no longer watched, the note becomes 201
    NoteHandedOff, // the view now ends only by the user: the note becomes kNoteEndByUser
    WriteBack,     // lock the changed copy back, then report with WriteBackDone
    End,           // the view is over
};

enum class [[nodiscard]] WriteBackOutcome{
    Written, // the locked file now holds the copy
    Failed,  // refused or failed; the user has been told
    NotRun,  // the view was ending and nothing was tried
};

class ViewWatch {
public:
    // watchingViewer: a viewer process is watched (note 202). decrypted: the copy's last-write
    // time right after the decryption, which the locked file holds.
    ViewWatch(bool watchingViewer, platform::FileTime decrypted);

    [[nodiscard]] WatchStep OnEvent(WatchEvent event, const ViewFileState& file);

    // After WatchStep::WriteBack. A failed write-back is not taken as written back, though the
    // time counts as seen so that the same save is not tried again every second.
    void WriteBackDone(WriteBackOutcome outcome);

    // The last check when the view ends, however it ends: WriteBack when the copy changed since
    // it was last seen, else Wait.
    [[nodiscard]] WatchStep FinalCheck(const ViewFileState& file);

    // The copy holds edits that the locked file lacks (its last write-back failed or never ran).
    bool HasUnsavedEdits(const ViewFileState& file) const;

    bool watchingViewer() const { return watchingViewer_; }
    // A program may still show the copy: the viewer runs, it handed the file on, the last check found the file
    // held or a program in the folder. Ending the view then may lose what the user saves later.
    bool viewerMayShowCopy() const { return watchingViewer_ || handedOff_ || inUse_; }
    bool quietMark() const { return quietMark_; }

private:
    bool watchingViewer_;
    bool handedOff_ = false;
    bool inUse_ = false;
    bool quietMark_ = false;
    platform::FileTime lastSeen_;
    platform::FileTime writtenBack_;
    platform::FileTime pending_;
    bool writeBackPending_ = false;
};

} // namespace kestrum::core
