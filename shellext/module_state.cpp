#include "shellext/module_state.h"

#include <atomic>

namespace kestrum::shellext {

namespace {

// Handlers may be made on several threads of the host, each object used only by its own.
std::atomic<long> liveObjects{0};

} // namespace

void ObjectCreated() {
    liveObjects.fetch_add(1);
}

void ObjectDestroyed() {
    liveObjects.fetch_sub(1);
}

long LiveObjectCount() {
    return liveObjects.load();
}

platform::com::HRESULT CanUnloadNow() {
    return LiveObjectCount() == 0 ? platform::com::S_OK : platform::com::S_FALSE;
}

} // namespace kestrum::shellext
