// Whether kestrum_target runs: it owns the mutex "KESTRUM_TARGET" for its life.
#pragma once

#include <string_view>

namespace kestrum::app {

inline constexpr std::u16string_view kTargetMutexName = u"KESTRUM_TARGET";

enum IsTargetAbsentResult : int {
    kTargetRuns = 0,
    kTargetAbsent = 1,
};

// Probes the mutex without opening a handle of its own, so that a kestrum_target that starts at the
// same moment never takes this test for a running copy of itself.
int IsTargetAbsent();

} // namespace kestrum::app
