// Telling whether the process that wrote a record is still the one running under its id: the id
// together with the process's start time, so that a reused id does not pass for the writer.
#pragma once

#include <cstdint>

namespace kestrum::platform {

struct ProcessIdentity {
    int pid = 0;
    std::uint64_t startTime = 0; // clock ticks after boot, from /proc/<pid>/stat
    friend bool operator==(const ProcessIdentity&, const ProcessIdentity&) = default;
};

ProcessIdentity CurrentProcessIdentity();
// The identity of a running process; startTime 0 when there is none of that id.
ProcessIdentity ProcessIdentityOf(int pid);

// The process still runs and is the one the identity names.
bool IsProcessRunning(const ProcessIdentity& identity);

} // namespace kestrum::platform
