// Putting a finished file from a job's private folder in place of a target so that the target's
// name always holds either the old item or the whole new one: the file is flushed, renamed over the
// name (through a flushed copy in the target's folder when it lies on another file system) and the
// folder flushed. Only a folder at the target waits under a hidden name in its own folder until the
// new file is in place, and comes back when placing fails. The job's journal records every name in
// flight, so that the sweep at the next start can finish or undo an interrupted placement.
#pragma once

#include <string>
#include <string_view>

#include "core/engine/job_journal.h"

namespace kestrum::core {

enum [[nodiscard]] PlaceFileResult : int{
    kPlaceFileDone = 0,
    // The old item, if any, is back as it was; or the new file is at the target but its folder could
    // not be flushed, so a crash may still take it (an old folder then stays under its hidden name).
    kPlaceFileFailed = -30,
};

enum class OldAttributes {
    Drop,    // the new file keeps its own attributes
    Restore, // the new file gets the old item's attributes (a locked file written back)
};

enum class NewFileMode {
    Keep,        // as the job made it
    UserDefault, // a plain output: the user's default mode (0666 less the umask), read-only kept
};

struct Placement {
    // The hidden name a folder in the way waits under (".KSE" for a lock, ".KSV" for a temporary
    // view written back, ".KSC" for a change of group).
    std::u16string_view hiddenPrefix;
    OldAttributes attributes = OldAttributes::Drop;
    NewFileMode mode = NewFileMode::Keep;
    bool mayReplace = true; // false: any item at the target makes placing fail
};

// Places `finished` at `target`; `finished` is gone afterwards when it succeeded and is left to
// the caller when it failed. Only a success lets the caller remove the source it was made from.
[[nodiscard]] int PlaceFinishedFile(const std::u16string& finished, const std::u16string& target, const Placement& how,
                                    JobJournal& journal);

// Clears read-only and deletes a file, or deletes a folder as a tree; true when nothing remains.
[[nodiscard]] bool RemoveItem(const std::u16string& path);

// The name holds what a job recorded there: the item of `identity`, or, with none recorded (a file
// recorded before it was made), anything but a folder. Whatever else another user moved to the name
// is none of the job's.
[[nodiscard]] bool HoldsRecordedItem(const std::u16string& path, const platform::ItemIdentity& identity);
// Removes the recorded item (a folder as a tree, by descriptor) while the name holds it; true when
// nothing of it is left there, also when the name holds something else, which stays as it is.
[[nodiscard]] bool RemoveRecordedItem(const std::u16string& path, const platform::ItemIdentity& identity);

} // namespace kestrum::core
