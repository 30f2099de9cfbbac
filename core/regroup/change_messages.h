// The messages of the change of group: its outcome, and the refusals of FindCurrentGroup.
#pragma once

#include "core/engine/engine_ui.h"
#include "core/regroup/change_engine.h"

namespace kestrum::core {

// For changeResult, caption 158: while decrypted is 0 as a failure to unlock ("Canceled" with the
// information icon), once it is 1 as a failure to lock. On the UI thread, after the worker.
void ShowChangeGroupOutcome(EngineUi& ui, const CGroupConf& engine);

// For changeResult after a failed FindCurrentGroup (and any other code), caption 158.
void ShowChangeGroupResult(EngineUi& ui);

} // namespace kestrum::core
