// Deleting a locked source folder so that a killed run never leaves it half deleted under its name:
// the folder is first renamed to a hidden ".KSD" name beside it, with its identity in a job's
// journal, and only then deleted; the sweep at the next start finishes what a killed run began.
#pragma once

#include <string>

#include "core/engine/job_journal.h"
#include "platform/tree_walker.h"

namespace kestrum::core {

enum class RemovalOutcome {
    Removed,  // nothing of the recorded folder is left
    Restored, // it could not be deleted whole; what is left is back under the item's name
    NotOurs,  // the hidden name holds no folder, or another one than the job recorded: left alone
    Stuck,    // what is left stays under its hidden name (the item's name is taken meanwhile)
};

// Finishes the removal a record names: the hidden name must hold the folder of the recorded device
// and inode, looked at in its folder without following a link.
[[nodiscard]] RemovalOutcome FinishRemoval(const JournalRecord& record);

// Deletes the folder `source` (a folder, not a link) through its hidden name while it is the folder
// of identity `locked`; true when it is gone. Another folder at the name is left alone, and when the
// folder cannot be deleted whole, what is left is back under its name: the result is false.
[[nodiscard]] bool RemoveSourceFolder(const std::u16string& source, const platform::ItemIdentity& locked);

} // namespace kestrum::core
