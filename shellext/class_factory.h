// CShellClassFactory, which makes the context-menu handlers, and the class-object lookup behind
// DllGetClassObject.
#pragma once

#include "platform/com/interfaces.h"

namespace kestrum::shellext {

class CShellClassFactory final : public platform::com::IClassFactory {
public:
    // Counts as a live object; the reference count starts at 0.
    CShellClassFactory();
    ~CShellClassFactory();
    CShellClassFactory(const CShellClassFactory&) = delete;
    CShellClassFactory& operator=(const CShellClassFactory&) = delete;

    platform::com::HRESULT QueryInterface(platform::com::REFIID riid, void** object) override;
    platform::com::ULONG AddRef() override;
    platform::com::ULONG Release() override;
    platform::com::HRESULT CreateInstance(platform::com::IUnknown* outer, platform::com::REFIID riid,
                                          void** object) override;
    platform::com::HRESULT LockServer(platform::com::BOOL lock) override;

private:
    platform::com::ULONG references_ = 0;
};

// Clears *object, then for the handler's class a new factory asked for riid; CLASS_E_CLASSNOTAVAILABLE
// for any other class.
platform::com::HRESULT GetClassObject(platform::com::REFCLSID clsid, platform::com::REFIID riid, void** object);

} // namespace kestrum::shellext
