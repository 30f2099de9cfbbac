// The key store around one run: read at the start (work folders made, no plain image left), saved at
// the end unless the run is done with it, never written over when it could not be read.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "app/application/kestrum_app.h"
#include "core/groups/group_store.h"
#include "core/login/login_password.h"
#include "tests/app/startup/startup_test_support.h"

namespace kestrum::app {
namespace {

namespace fs = std::filesystem;

enum class Store { Missing, Damaged, OtherPassword };

struct StoreCase {
    const char* name;
    Store store;
    bool passwordStored;
    int expectedState;
    int expectedDone;
    bool storeWrittenAtEnd;
    bool failureShown; // message 297
};

void PrintTo(const StoreCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyStoreRunTest : public test::StartupTest, public ::testing::WithParamInterface<StoreCase> {
protected:
    void MakeStore(Store store) {
        switch (store) {
        case Store::Missing:
            return;
        case Store::OtherPassword:
            ASSERT_EQ(core::WriteLoginPassword(u"first password"), core::kPasswordWritten);
            ASSERT_EQ(core::SaveGroupStore(), core::kStoreSaved);
            core::ResetGroupStoreSession();
            ASSERT_EQ(core::WriteLoginPassword(u"second password"), core::kPasswordWritten);
            return;
        case Store::Damaged: {
            fs::create_directories(StorePath().parent_path());
            std::ofstream(StorePath(), std::ios::binary) << std::string(600, '\x5a');
            return;
        }
        }
    }
};

TEST_P(KeyStoreRunTest, StoreIsReadAndSavedOnlyWhenItMay) {
    const StoreCase& c = GetParam();
    MakeStore(c.store);
    if (c.passwordStored && c.store == Store::Missing) {
        ASSERT_EQ(core::WriteLoginPassword(u"first password"), core::kPasswordWritten);
    }
    const std::string before = test::FileBytes(StorePath());

    CKestrumApp app;
    app.ReadKeyStore();
    EXPECT_EQ(app.GroupStoreState, c.expectedState);
    EXPECT_EQ(app.commandDone, c.expectedDone);
    for (const char* folder : {"Work", "Zip", "Target"}) {
        EXPECT_TRUE(fs::is_directory(user.dataHome() / "Kestrum" / folder)) << folder;
    }
    EXPECT_FALSE(fs::exists(user.dataHome() / "Kestrum" / "kestrum.dat"));

    app.SaveKeyStoreUnlessDone();
    if (c.storeWrittenAtEnd) {
        EXPECT_TRUE(fs::exists(StorePath()));
        EXPECT_NE(test::FileBytes(StorePath()), before);
    } else {
        EXPECT_EQ(fs::exists(StorePath()), c.store != Store::Missing);
        EXPECT_EQ(test::FileBytes(StorePath()), before);
    }
    const std::vector<QString> expected = c.failureShown ? std::vector<QString>{Text(297)} : std::vector<QString>{};
    EXPECT_EQ(ShownTexts(), expected);
    EXPECT_FALSE(fs::exists(user.dataHome() / "Kestrum" / "kestrum.dat"));
}

INSTANTIATE_TEST_SUITE_P(Stores, KeyStoreRunTest,
                         ::testing::Values(StoreCase{"MissingIsCreated", Store::Missing, true, core::kStoreMissing, 0,
                                                     true, false},
                                           StoreCase{"MissingWithoutPasswordFails", Store::Missing, false,
                                                     core::kStoreMissing, 0, false, true},
                                           StoreCase{"DamagedStaysByteForByte", Store::Damaged, true,
                                                     core::kStoreUnreadable, 0, false, false},
                                           StoreCase{"OtherPasswordStaysByteForByte", Store::OtherPassword, true,
                                                     core::kStoreUnreadable, 0, false, false}),
                         [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrum::app
