/*
 * Reports kTargetRuns while the target's named mutex is held elsewhere, and kTargetAbsent
 * otherwise.
 */
#include "app/command_context/target_test.h"

#include "platform/named_mutex.h"

namespace kestrum::app {

int IsTargetAbsent() {
    return platform::NamedMutex::IsHeldElsewhere(kTargetMutexName) ? kTargetRuns : kTargetAbsent;
}

} // namespace kestrum::app
