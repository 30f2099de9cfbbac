// The class object, its factory and the unload answer, through the handler library's own functions.
#include "shellext/class_factory.h"

#include <gtest/gtest.h>

#include "shellext/handler_ids.h"
#include "shellext/module_state.h"

namespace kestrum::shellext {
namespace {

namespace com = platform::com;

// A class id other than the handler's, used to show that GetClassObject refuses every class but
// its own.
constexpr com::GUID kOtherClsid{0x3F7D2A91, 0x6C4B, 0x4E85, {0xA1, 0xD3, 0x0B, 0x9E, 0x5C, 0x7F, 0x28, 0x47}};

TEST(ClassFactoryTest, ClassObjectOnlyForTheHandlersClassAndKnownInterfaces) {
    // The out pointer is seeded non-null so the test can see that a refused call sets it to
    // nullptr.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(GetClassObject(kOtherClsid, com::IID_IClassFactory, &object), com::CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(GetClassObject(kHandlerClsid, com::IID_IContextMenu, &object), com::E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(GetClassObject(kHandlerClsid, com::IID_IClassFactory, nullptr), com::E_POINTER);
    // Refused requests leave no live object, so the library may unload.
    EXPECT_EQ(LiveObjectCount(), 0);
    EXPECT_EQ(CanUnloadNow(), com::S_OK);
}

TEST(ClassFactoryTest, FactoryMakesHandlersAndTheLibraryStaysWhileAnyLives) {
    void* object = nullptr;
    ASSERT_EQ(GetClassObject(kHandlerClsid, com::IID_IClassFactory, &object), com::S_OK);
    auto* factory = static_cast<com::IClassFactory*>(object);
    // The factory just handed out counts as a live object, so unloading is refused.
    EXPECT_EQ(CanUnloadNow(), com::S_FALSE);
    EXPECT_EQ(factory->LockServer(1), com::S_OK);

    void* made = reinterpret_cast<void*>(1);
    // A non-null outer object asks for aggregation, which is refused with a cleared out pointer.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<com::IUnknown*>(factory), com::IID_IShellExtInit, &made),
              com::CLASS_E_NOAGGREGATION);
    EXPECT_EQ(made, nullptr);
    made = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, com::IID_IClassFactory, &made), com::E_NOINTERFACE);
    EXPECT_EQ(made, nullptr);
    // Neither refused creation added an object; only the factory is counted.
    EXPECT_EQ(LiveObjectCount(), 1);

    ASSERT_EQ(factory->CreateInstance(nullptr, com::IID_IShellExtInit, &made), com::S_OK);
    auto* init = static_cast<com::IShellExtInit*>(made);
    // The factory's last reference is gone, yet one object still lives: the new handler.
    EXPECT_EQ(factory->Release(), 0u);
    EXPECT_EQ(LiveObjectCount(), 1);
    EXPECT_EQ(CanUnloadNow(), com::S_FALSE);
    void* menu = nullptr;
    ASSERT_EQ(init->QueryInterface(com::IID_IContextMenu, &menu), com::S_OK);
    // init and menu are two references to one handler, so releasing init leaves 1, and the library
    // stays until the menu reference goes too.
    EXPECT_EQ(init->Release(), 1u);
    EXPECT_EQ(CanUnloadNow(), com::S_FALSE);
    EXPECT_EQ(static_cast<com::IContextMenu*>(menu)->Release(), 0u);
    EXPECT_EQ(CanUnloadNow(), com::S_OK);
}

} // namespace
} // namespace kestrum::shellext
