// The groups a lock or a change of group may use now: a used slot with a name whose dates have not
// passed.
#pragma once

#include <cstddef>

namespace kestrum::app {

// Over the used slots of the group table in order, up to the first unused one.
int CountUsableGroups();

// The slot of the last usable group in table order, 0 when there is none; with exactly one usable
// group, that group.
std::size_t LastUsableGroupSlot();

} // namespace kestrum::app
