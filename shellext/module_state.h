// The live-object count of the handler library: every context-menu object and class factory counts
// while it lives, and the library may be unloaded only when none does.
#pragma once

#include "platform/com/hresult.h"

namespace kestrum::shellext {

void ObjectCreated();
void ObjectDestroyed();
long LiveObjectCount();

// S_OK when no object lives, else S_FALSE.
platform::com::HRESULT CanUnloadNow();

} // namespace kestrum::shellext
