// Keeps a process's memory to itself: no core file and no reading it from outside (same-user ptrace,
// /proc/<pid>/mem), so the keys and passwords it holds never reach a dump. The first call of every main.
#pragma once

namespace kestrum::platform {

// PR_SET_DUMPABLE 0 and a core size limit of 0. Cannot fail in a way that matters: a kernel that refuses
// either leaves the process as it was, and the program runs on.
void MakeProcessUndumpable();

} // namespace kestrum::platform
