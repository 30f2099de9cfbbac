/*
 * Gathers the members of this run that LoginGate needs, with the kestrum_target probe as a
 * callable, into one LoginGateContext.
 */
#include "app/command_context/command_context.h"

#include "app/command_context/target_test.h"

namespace kestrum::app {

LoginGateContext CommandContext::GateContext() {
    return LoginGateContext{.commandDone = commandDone,
                            .groupStoreState = GroupStoreState,
                            .login = loginControl,
                            .isTargetAbsent = [] { return IsTargetAbsent(); }};
}

} // namespace kestrum::app
