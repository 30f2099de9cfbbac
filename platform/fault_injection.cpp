/*
 * Forwards the platform's fault checks to hooks that a test installs; without hooks every call
 * passes.
 */
#include "platform/fault_injection.h"

#include <atomic>

namespace kestrum::platform {

namespace {

std::atomic<const FaultHooks*> installedHooks{nullptr};

} // namespace

void InstallFaultHooks(const FaultHooks* hooks) {
    // The release store pairs with the acquire loads below, so a reader that sees the pointer also
    // sees the hooks it points to.
    installedHooks.store(hooks, std::memory_order_release);
}

FileResult CheckCallFault(FaultPoint point) {
    const FaultHooks* hooks = installedHooks.load(std::memory_order_acquire);
    return hooks != nullptr ? hooks->checkCall(point) : FileResult::Ok;
}

std::size_t WriteAllowance(std::size_t wanted, FileResult* error) {
    const FaultHooks* hooks = installedHooks.load(std::memory_order_acquire);
    return hooks != nullptr ? hooks->writeAllowance(wanted, error) : wanted;
}

} // namespace kestrum::platform
