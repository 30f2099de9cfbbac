// The four entry points of the handler library, looked up by name by the file manager's host and by
// Kestrum's registration commands. Nothing here may throw into the host.
#include "platform/com/interfaces.h"
#include "shellext/class_factory.h"
#include "shellext/module_state.h"
#include "shellext/registration.h"

namespace com = kestrum::platform::com;

#define KESTRUM_EXPORT extern "C" __attribute__((visibility("default")))

KESTRUM_EXPORT com::HRESULT DllGetClassObject(com::REFCLSID clsid, com::REFIID riid, void** object) noexcept {
    try {
        return kestrum::shellext::GetClassObject(clsid, riid, object);
    } catch (...) {
        return com::E_OUTOFMEMORY;
    }
}

KESTRUM_EXPORT com::HRESULT DllCanUnloadNow() noexcept {
    return kestrum::shellext::CanUnloadNow();
}

KESTRUM_EXPORT com::HRESULT DllUnregisterServer() noexcept;

KESTRUM_EXPORT com::HRESULT DllRegisterServer() noexcept {
    try {
        const std::u16string library = kestrum::shellext::ModulePath();
        if (library.empty()) {
            return com::E_UNEXPECTED;
        }
        return kestrum::shellext::RegisterServer(library);
    } catch (...) {
        DllUnregisterServer();
        return com::E_UNEXPECTED;
    }
}

KESTRUM_EXPORT com::HRESULT DllUnregisterServer() noexcept {
    try {
        return kestrum::shellext::UnregisterServer();
    } catch (...) {
        return com::E_UNEXPECTED;
    }
}
