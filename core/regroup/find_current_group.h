// Which group of the table opens a locked item: the front end's check before it unlocks, views or
// regroups an item, and the same search inside the change.
#pragma once

#include <string>

#include "core/regroup/change_engine.h"

namespace kestrum::core {

enum [[nodiscard]] FindCurrentGroupResult : int{
    kCurrentGroupFound = 0,       // currentKey set, date B not passed
    kCurrentGroupDateBPassed = 1, // currentKey set, changeResult -11
    kCurrentGroupNone = 2,        // changeResult -12 (empty table) or -11 (no group opens it)
};

// Tries the used slots in table order with TestKeyOnFile on the engine's cipher area; sets
// currentKey, changeDateFlag and changeResult.
[[nodiscard]] int FindCurrentGroup(CGroupConf& engine, const std::u16string& lockedPath);

// The same search for the change itself: a group whose date B has passed is taken, with
// changeDateFlag 0. 0 found, -12 no group, -11 none opens it.
[[nodiscard]] int FindGroupForChange(CGroupConf& engine, const std::u16string& lockedPath);

} // namespace kestrum::core
