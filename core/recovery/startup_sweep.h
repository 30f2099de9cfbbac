// The start-up sweep: run by every program once before its first command, so that work a killed
// run left in flight is finished or undone and no plain copy stays behind.
#pragma once

#include <string>
#include <vector>

namespace kestrum::core {

// Jobs of processes that no longer run are recovered from their journals (an old item comes back
// under its name when the name is empty, partial new items and job folders go); the temporaries of
// an interrupted key-store save go; an edited copy a
// killed temporary view left is kept in Recovered and the rest of TempView goes; the change of
// group's plain folder ChGp goes while no job of another process runs.
void RunStartupSweep();

} // namespace kestrum::core
