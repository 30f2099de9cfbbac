// What a temporary view that was killed left in TempView: an edited copy that its locked file does
// not hold is kept in Recovered, everything else goes.
#pragma once

namespace kestrum::core {

// Nothing while the view's own process still runs. A copy is kept when its last-write time differs
// from the one the view's journal recorded at its last write-back, or when there is no journal.
void RescueLeftoverView();

} // namespace kestrum::core
