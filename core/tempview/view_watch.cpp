#include "core/tempview/view_watch.h"

namespace kestrum::core {

ViewWatch::ViewWatch(bool watchingViewer, platform::FileTime decrypted)
    : watchingViewer_(watchingViewer), lastSeen_(decrypted), writtenBack_(decrypted) {}

WatchStep ViewWatch::OnEvent(WatchEvent event, const ViewFileState& file) {
    switch (event) {
    case WatchEvent::FolderChanged:
        // A file being written keeps the watch waiting: the check runs only after a quiet second.
        return WatchStep::Wait;
    case WatchEvent::ViewerEnded:
        watchingViewer_ = false;
        return WatchStep::Wait;
    case WatchEvent::ViewerHandedOff:
        watchingViewer_ = false;
        // A program that saved the copy before it ended was the viewer, however quickly it was done.
        if (file.exists && file.readable && file.lastWrite != lastSeen_) {
            return WatchStep::Wait;
        }
        handedOff_ = true;
        return WatchStep::NoteHandedOff;
    case WatchEvent::Stopped:
        return WatchStep::End;
    case WatchEvent::QuietSecond:
        break;
    }
    inUse_ = (file.exists && file.held) || file.folderInUse;

    if (file.exists && file.held) {
        // Nothing is written back while the viewer holds the file; its process no longer tells
        // anything, the file's release does.
        quietMark_ = false;
        if (watchingViewer_) {
            watchingViewer_ = false;
            return WatchStep::NoteHeld;
        }
        return WatchStep::Wait;
    }
    if (file.exists && file.readable && file.lastWrite != lastSeen_) {
        pending_ = file.lastWrite;
        writeBackPending_ = true;
        return WatchStep::WriteBack;
    }
    if (file.folderInUse) {
        // A viewer that handed the file to another program may still come back to it.
        quietMark_ = false;
        return WatchStep::Wait;
    }
    if (!watchingViewer_ && !handedOff_) {
        // Two checks in a row without a viewer, a hold, a program in the folder or a change end
        // the view; a write-back in between does not clear the mark.
        if (quietMark_) {
            return WatchStep::End;
        }
        quietMark_ = true;
    }
    return WatchStep::Wait;
}

void ViewWatch::WriteBackDone(WriteBackOutcome outcome) {
    if (!writeBackPending_) {
        return;
    }
    writeBackPending_ = false;
    switch (outcome) {
    case WriteBackOutcome::Written:
        lastSeen_ = pending_;
        writtenBack_ = pending_;
        break;
    case WriteBackOutcome::Failed:
        lastSeen_ = pending_;
        break;
    case WriteBackOutcome::NotRun:
        break;
    }
}

WatchStep ViewWatch::FinalCheck(const ViewFileState& file) {
    if (file.exists && file.readable && file.lastWrite != lastSeen_) {
        pending_ = file.lastWrite;
        writeBackPending_ = true;
        return WatchStep::WriteBack;
    }
    return WatchStep::Wait;
}

bool ViewWatch::HasUnsavedEdits(const ViewFileState& file) const {
    return file.exists && file.readable && file.lastWrite != writtenBack_;
}

} // namespace kestrum::core
