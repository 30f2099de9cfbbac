// The handler's registration in the hive: the entries exactly, a failure at any write taken back whole,
// unregistering twice, and the four exports of the real library.
#include "shellext/registration.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/com/interfaces.h"
#include "platform/fault_injection.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "shellext/handler_ids.h"
#include "tests/shellext/shellext_fixture.h"

namespace kestrum::shellext {
namespace {

namespace com = platform::com;

// The registry key of the handler's class under Software\Classes\CLSID. The id in it is the same
// text the tests below expect as the data of each ContextMenuHandlers entry.
constexpr char16_t kClsidKey[] = u"Software\\Classes\\CLSID\\{3F7D2A91-6C4B-4E85-A1D3-0B9E5C7F2846}";

// Each test starts from a user with one product setting and one foreign file type. before_ is the
// whole hive just after that, so matching it later means registration left nothing behind and
// removed nothing.
class RegistrationTest : public test::FreshUserTest {
protected:
    // What the user had before: a setting of the product and another program's file type.
    void SetUp() override {
        EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"dnd", 3));
        EXPECT_EQ(platform::SetStringValue(u"Software\\Classes\\.txt", u"", u"txtfile", platform::MissingKey::kCreate),
                  platform::RegistryResult::kSuccess);
        before_ = test::DumpHive();
    }
    std::map<std::u16string, std::u16string> before_;
};

TEST_F(RegistrationTest, WritesExactlyTheHandlersEntries) {
    ASSERT_EQ(RegisterServer(u"/opt/k/libKestrumExtension.so"), com::S_OK);
    const std::u16string clsid = u"{3F7D2A91-6C4B-4E85-A1D3-0B9E5C7F2846}";
    const std::vector<RegistrationEntry> expected{
        {kClsidKey, u"", u"Kestrum730"},
        {std::u16string(kClsidKey) + u"\\InprocServer32", u"", u"/opt/k/libKestrumExtension.so"},
        {std::u16string(kClsidKey) + u"\\InprocServer32", u"ThreadingModel", u"Apartment"},
        {u"Software\\Classes\\*\\shellex\\ContextMenuHandlers\\Kestrum730", u"", clsid},
        {u"Software\\Classes\\Folder\\shellex\\ContextMenuHandlers\\Kestrum730", u"", clsid},
        {u"Software\\Classes\\lnkfile\\shellex\\ContextMenuHandlers\\Kestrum730", u"", clsid},
        {u"Software\\Classes\\.kvt", u"", u"kestrum.FileDocument"},
        {u"Software\\Classes\\.kvc", u"", u"kestrum.FolderDocument"},
        {u"Software\\Classes\\.tgt", u"", u"kestrum.TargetDocument"},
    };
    // The list RegistrationEntries gives for the same path must equal these nine entries in this
    // order, since vector equality compares element by element.
    EXPECT_EQ(RegistrationEntries(u"/opt/k/libKestrumExtension.so"), expected);

    auto after = test::DumpHive();
    for (const auto& entry : expected) {
        platform::RegistryValueInfo info;
        std::u16string data;
        ASSERT_EQ(platform::GetStringValue(entry.key, entry.name, data), platform::RegistryResult::kSuccess);
        EXPECT_EQ(data, entry.data);
        // Drops the key, its value (key|name, so key| for a default value with an empty name) and
        // every ancestor key from the snapshot. For Software\Classes\.kvt that removes Software,
        // Software\Classes, the key itself and Software\Classes\.kvt|.
        std::erase_if(after, [&](const auto& item) {
            return item.first == entry.key || item.first == entry.key + u"|" + entry.name ||
                   std::u16string_view(entry.key).starts_with(item.first + u"\\");
        });
    }
    // Nothing else was added.
    for (const auto& [name, value] : after) {
        // What survives must have been there before, such as the .txt key and the setting; only
        // names are compared here.
        EXPECT_TRUE(before_.contains(name)) << platform::ToUtf8(name);
    }
}

TEST_F(RegistrationTest, FailureAtAnyWriteLeavesTheHiveAsItWas) {
    // The fault positions tried are twice the entry count, 18 for nine entries. At each one
    // RegisterServer must answer E_UNEXPECTED and the hive must equal before_ exactly.
    const std::size_t writes = 2 * RegistrationEntries(u"/l.so").size();
    for (std::size_t after = 0; after < writes; ++after) {
        {
            platform::ScopedFault fault(platform::FaultPoint::RegistryWrite, after);
            EXPECT_EQ(RegisterServer(u"/l.so"), com::E_UNEXPECTED) << after;
        }
        EXPECT_EQ(test::DumpHive(), before_) << after;
    }
    // With the fault placed at the count itself, registration runs to S_OK, so it never reaches
    // that position.
    platform::ScopedFault lateFault(platform::FaultPoint::RegistryWrite, writes);
    EXPECT_EQ(RegisterServer(u"/l.so"), com::S_OK);
}

TEST_F(RegistrationTest, UnregisterRemovesItAllAndTwiceIsFine) {
    ASSERT_EQ(RegisterServer(u"/l.so"), com::S_OK);
    // Registering twice must not stack anything: one unregister still brings back before_, and a
    // second unregister with nothing left still answers S_OK.
    ASSERT_EQ(RegisterServer(u"/l.so"), com::S_OK);
    EXPECT_EQ(UnregisterServer(), com::S_OK);
    EXPECT_EQ(test::DumpHive(), before_);
    EXPECT_EQ(UnregisterServer(), com::S_OK);
    EXPECT_EQ(test::DumpHive(), before_);
}

TEST_F(RegistrationTest, AFileTypeTakenOverByAnotherProgramStays) {
    ASSERT_EQ(RegisterServer(u"/l.so"), com::S_OK);
    // Another program changes the .tgt default value after registration. Unregistering must keep
    // that key, while .kvt, still as written, goes as a whole key rather than being emptied.
    EXPECT_EQ(platform::SetStringValue(u"Software\\Classes\\.tgt", u"", u"other.Document"),
              platform::RegistryResult::kSuccess);
    UnregisterServer();
    std::u16string progId;
    EXPECT_EQ(platform::GetStringValue(u"Software\\Classes\\.tgt", u"", progId), platform::RegistryResult::kSuccess);
    EXPECT_EQ(progId, u"other.Document");
    EXPECT_EQ(platform::OpenKey(u"Software\\Classes\\.kvt"), platform::RegistryResult::kNotFound);
}

// The real library, loaded as a host loads it.
class ExtensionLibraryTest : public RegistrationTest {
protected:
    void SetUp() override {
        RegistrationTest::SetUp();
        // RTLD_NOW resolves every symbol at load, so an undefined one fails here. A fatal failure
        // in SetUp skips the test body, and the null check in TearDown covers that case.
        library_ = ::dlopen(KESTRUM_EXTENSION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << ::dlerror();
    }
    void TearDown() override {
        if (library_ != nullptr) {
            ::dlclose(library_);
        }
    }
    template <typename Function> Function Export(const char* name) {
        return reinterpret_cast<Function>(::dlsym(library_, name));
    }
    void* library_ = nullptr;
};

TEST_F(ExtensionLibraryTest, ExportsRegisterTheLibrarysOwnPathAndMakeHandlers) {
    const auto registerServer = Export<com::DllRegisterServerFunction>("DllRegisterServer");
    const auto unregisterServer = Export<com::DllUnregisterServerFunction>("DllUnregisterServer");
    const auto getClassObject = Export<com::DllGetClassObjectFunction>("DllGetClassObject");
    const auto canUnloadNow = Export<com::DllCanUnloadNowFunction>("DllCanUnloadNow");
    ASSERT_TRUE(registerServer && unregisterServer && getClassObject && canUnloadNow);
    // The C++ registration function must not be visible under its mangled name; hosts reach only
    // the four C entry points.
    EXPECT_EQ(::dlsym(library_, "_ZN7kestrum8shellext14RegisterServerESt17basic_string_viewIDsSt11char_traitsIDsEE"),
              nullptr);

    // Called without arguments, the export registers the library's own location, which must equal
    // the realpath of the path it was loaded from.
    ASSERT_EQ(registerServer(), com::S_OK);
    std::u16string path;
    EXPECT_EQ(platform::GetStringValue(std::u16string(kClsidKey) + u"\\InprocServer32", u"", path),
              platform::RegistryResult::kSuccess);
    char resolved[PATH_MAX];
    ASSERT_NE(::realpath(KESTRUM_EXTENSION_LIBRARY, resolved), nullptr);
    EXPECT_EQ(platform::ToUtf8(path), resolved);

    void* object = nullptr;
    // While the class factory is held, the library reports it cannot unload (S_FALSE); after its
    // Release it can (S_OK).
    ASSERT_EQ(getClassObject(kHandlerClsid, com::IID_IClassFactory, &object), com::S_OK);
    EXPECT_EQ(canUnloadNow(), com::S_FALSE);
    static_cast<com::IClassFactory*>(object)->Release();
    EXPECT_EQ(canUnloadNow(), com::S_OK);

    EXPECT_EQ(unregisterServer(), com::S_OK);
    EXPECT_EQ(unregisterServer(), com::S_OK);
    EXPECT_EQ(test::DumpHive(), before_);
}

} // namespace
} // namespace kestrum::shellext
