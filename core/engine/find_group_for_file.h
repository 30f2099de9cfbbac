// FindGroupForFile: the first group of the table whose key opens the locked item in unlockSource.
#pragma once

#include "core/engine/unlock_engine.h"

namespace kestrum::core {

enum [[nodiscard]] FindGroupForFileResult : int{
    kGroupNotFound = 0, // unlockResult -12 (no group at all) or -11 (none opens it)
    kGroupFound = 1,    // unlockKey and unlockDateFlag set
};

enum [[nodiscard]] FindGroupForFileCode : int{
    kNoGroupOpensFile = -11,
    kNoGroups = -12,
};

// Tries the used slots in table order with TestKeyOnFile on the engine's cipher area; date A and
// the authority play no part, date B only sets unlockDateFlag.
[[nodiscard]] int FindGroupForFile(CAesDec& engine);

} // namespace kestrum::core
