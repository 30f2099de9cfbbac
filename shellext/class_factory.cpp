/*
 * Serves the handler's class object: GetClassObject makes a factory, and the factory's
 * CreateInstance makes a CContextMenu, both handed out through AskNewObject. Each object counts
 * itself while alive and deletes itself when its reference count reaches 0.
 */
#include "shellext/class_factory.h"

#include <new>

#include "shellext/context_menu.h"
#include "shellext/handler_ids.h"
#include "shellext/module_state.h"

namespace kestrum::shellext {

namespace com = platform::com;

namespace {

// Hands out the interface with its own reference; an object that gives none is freed by the Release.
template <typename Object> HRESULT AskNewObject(Object* made, com::REFIID riid, void** object) {
    if (made == nullptr) {
        return com::E_OUTOFMEMORY;
    }
    // The count goes from 0 to 1 here, to 2 on a successful QueryInterface, and back to 1 on
    // Release, which the caller then owns; a failed QueryInterface brings it back to 0 and deletes
    // the object.
    made->AddRef();
    const HRESULT result = made->QueryInterface(riid, object);
    made->Release();
    return result;
}

} // namespace

CShellClassFactory::CShellClassFactory() {
    ObjectCreated();
}

CShellClassFactory::~CShellClassFactory() {
    ObjectDestroyed();
}

HRESULT CShellClassFactory::QueryInterface(com::REFIID riid, void** object) {
    if (object == nullptr) {
        return com::E_POINTER;
    }
    *object = nullptr;
    // *object was cleared above, so a refused interface returns with null.
    if (riid != com::IID_IUnknown && riid != com::IID_IClassFactory) {
        return com::E_NOINTERFACE;
    }
    *object = static_cast<com::IClassFactory*>(this);
    AddRef();
    return com::S_OK;
}

ULONG CShellClassFactory::AddRef() {
    return ++references_;
}

ULONG CShellClassFactory::Release() {
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT CShellClassFactory::CreateInstance(com::IUnknown* outer, com::REFIID riid, void** object) {
    if (object == nullptr) {
        return com::E_POINTER;
    }
    *object = nullptr;
    if (outer != nullptr) {
        return com::CLASS_E_NOAGGREGATION;
    }
    return AskNewObject(new (std::nothrow) CContextMenu, riid, object);
}

// Locking is not tracked; every call succeeds.
HRESULT CShellClassFactory::LockServer(com::BOOL) {
    return com::S_OK;
}

HRESULT GetClassObject(com::REFCLSID clsid, com::REFIID riid, void** object) {
    if (object == nullptr) {
        return com::E_POINTER;
    }
    *object = nullptr;
    if (clsid != kHandlerClsid) {
        return com::CLASS_E_CLASSNOTAVAILABLE;
    }
    return AskNewObject(new (std::nothrow) CShellClassFactory, riid, object);
}

} // namespace kestrum::shellext
