// Which process owns "Kestrum730": each owner notes its process id beside the mutex, so that a
// second start looks only at that process's windows. The mutex itself cannot tell its owner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrum::app {

// The note's file in the runtime folder; empty when the folder is refused.
std::u16string InstanceOwnerNotePath();

// Replaces the note with `pid` (written to a temporary file and renamed over it); false when not written.
bool NoteInstanceOwner(std::int64_t pid);
// The noted process when the note is readable and that process still runs.
std::optional<std::int64_t> NotedInstanceOwner();
// Removes the note when it names `pid`, before that process gives the mutex up.
void ForgetInstanceOwner(std::int64_t pid);

} // namespace kestrum::app
