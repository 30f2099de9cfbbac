// The start-up sweep as Kestrum runs it before any command, and the message that tells the user
// where edited copies that could not be written back have been kept.
#pragma once

namespace kestrum::app {

void SweepAndAnnounceRecoveredWork();

} // namespace kestrum::app
