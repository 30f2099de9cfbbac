// The start-up sweep as Kestrum runs it before any command, and the messages that tell the user
// where edited copies that could not be written back have been kept, and where an update cut short
// left its copy of the settings.
#pragma once

namespace kestrum::app {

void SweepAndAnnounceRecoveredWork();

} // namespace kestrum::app
