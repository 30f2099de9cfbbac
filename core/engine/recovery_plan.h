// What the sweep may act on of a journal's record: only the names a job of ours makes, hidden ".KS"
// names that carry the job's own stem in the folder of the item it placed or replaced, and names
// inside its own job folders.
// Whatever else a record names, however it came there, is never touched.
#pragma once

#include <string>

#include "core/engine/job_journal.h"

namespace kestrum::core {

// The record with every name the rule refuses dropped: the aside and the removal go unless they are
// ".KS" names with a letter and the record's stem beside a sound item (an absolute path without
// empty, "." or ".." parts, shorter than 260 units), a temporary goes unless it is such a name or
// lies inside `work` or `zip`. The owner, the stem, the kind and the note stay.
[[nodiscard]] JournalRecord SweepableRecord(const JournalRecord& record, const std::u16string& work,
                                            const std::u16string& zip);

// The hidden prefix of every name a job makes beside the item it handles; a letter and the job's
// stem follow it.
inline constexpr std::u16string_view kJobHiddenPrefix = u".KS";

} // namespace kestrum::core
