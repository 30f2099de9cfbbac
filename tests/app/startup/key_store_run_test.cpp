// The key store around one run: read at the start (work folders made, no plain image left), saved at
// the end unless the run is done with it, never written over when it could not be read.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "app/application/kestrum_app.h"
#include "app/key_list/group_change.h"
#include "core/groups/group_store.h"
#include "core/groups/group_table.h"
#include "core/login/login_password.h"
#include "platform/fault_injection.h"
#include "tests/app/startup/startup_test_support.h"
#include "tests/core/groups/test_records.h"

namespace kestrum::app {
namespace {

namespace fs = std::filesystem;

enum class Store { Missing, Damaged, OtherPassword };

// One case of the parameterised run: the store's starting state, whether a login password exists,
// what ReadKeyStore must report, and what the end of the run must do to the file and show.
struct StoreCase {
    const char* name;
    Store store;
    bool passwordStored;
    // Compared with app.GroupStoreState right after ReadKeyStore.
    int expectedState;
    // Compared with app.commandDone right after ReadKeyStore; every case here expects 0.
    int expectedDone;
    // True when SaveKeyStoreUnlessDone must leave the store on disk with bytes that differ from
    // the snapshot taken before the run.
    bool storeWrittenAtEnd;
    bool failureShown; // message 297
};

// Lets gtest print a case by its name in failure output instead of dumping its bytes.
void PrintTo(const StoreCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyStoreRunTest : public test::StartupTest, public ::testing::WithParamInterface<StoreCase> {
protected:
    // Builds the on-disk store for one starting state; Missing leaves no file and no password, so
    // the test body writes the password itself when the case asks for one.
    void MakeStore(Store store) {
        switch (store) {
        case Store::Missing:
            return;
        // Saves a store under the first password, drops the session so nothing of it stays in
        // memory, then switches the login to a second password, so the file exists but cannot be
        // opened with the current one.
        case Store::OtherPassword:
            ASSERT_EQ(core::WriteLoginPassword(u"first password"), core::kPasswordWritten);
            ASSERT_EQ(core::SaveGroupStore(), core::kStoreSaved);
            core::ResetGroupStoreSession();
            ASSERT_EQ(core::WriteLoginPassword(u"second password"), core::kPasswordWritten);
            return;
        // Six hundred bytes of one repeated value in place of a store; the parent folder is made
        // first because the stream does not create folders.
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
    // Snapshot of the store bytes before the run, compared after SaveKeyStoreUnlessDone to tell
    // whether the file was written.
    const std::string before = test::FileBytes(StorePath());

    CKestrumApp app;
    app.ReadKeyStore();
    EXPECT_EQ(app.GroupStoreState, c.expectedState);
    EXPECT_EQ(app.commandDone, c.expectedDone);
    // The work folders must exist after the read in every case, including those where the store
    // could not be read.
    for (const char* folder : {"Work", "Zip", "Target"}) {
        EXPECT_TRUE(fs::is_directory(user.dataHome() / "Kestrum" / folder)) << folder;
    }
    // Reading must leave no plain image of the store in the data folder.
    EXPECT_FALSE(fs::exists(user.dataHome() / "Kestrum" / "kestrum.dat"));

    app.SaveKeyStoreUnlessDone();
    if (c.storeWrittenAtEnd) {
        EXPECT_TRUE(fs::exists(StorePath()));
        EXPECT_NE(test::FileBytes(StorePath()), before);
    } else {
        // When nothing is written, the file exists exactly when it existed before and keeps its
        // bytes, so an unreadable store is never replaced.
        EXPECT_EQ(fs::exists(StorePath()), c.store != Store::Missing);
        EXPECT_EQ(test::FileBytes(StorePath()), before);
    }
    // Message 297 is expected once and only in the case where a missing store cannot be created
    // because no password is stored.
    const std::vector<QString> expected = c.failureShown ? std::vector<QString>{Text(297)} : std::vector<QString>{};
    EXPECT_EQ(ShownTexts(), expected);
    EXPECT_FALSE(fs::exists(user.dataHome() / "Kestrum" / "kestrum.dat"));
}

// MissingIsCreated is the only case that expects a write at the end; both unreadable stores expect
// none, and the lambda turns each case's name into the test's name.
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

// A change that could not be saved is taken back and told once: the end of the run finds the store
// holding the table and does not try, and fail, again. A table as read is not written again either.
class KeyStoreEndTest : public test::StartupTest {};

// A store holding one group is saved and read, then each round makes every write fail with
// DiskFull for the scope of that round.
TEST_F(KeyStoreEndTest, AChangeThatCannotBeSavedIsToldOnce) {
    ASSERT_EQ(core::WriteLoginPassword(u"first password"), core::kPasswordWritten);
    ASSERT_EQ(core::TryAddGroup(core::test::MakeRecord("kept")), core::kGroupAppended);
    ASSERT_EQ(core::SaveGroupStore(), core::kStoreSaved);
    const std::string before = test::FileBytes(StorePath());

    CKestrumApp app;
    app.ReadKeyStore();
    // The first round changes nothing, so the end of the run writes nothing and shows nothing; the
    // second adds "lost" and fails to save it.
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        const platform::ScopedFault full(platform::FaultPoint::Write, 0, platform::FileResult::DiskFull);
        if (changed) {
            GroupChange change;
            ASSERT_EQ(core::TryAddGroup(core::test::MakeRecord("lost")), core::kGroupAppended);
            // The failed save must take the added group back and show 297 itself, so the later
            // SaveKeyStoreUnlessDone finds the store in step with the table and shows nothing
            // more.
            EXPECT_FALSE(change.Save(nullptr));
        }
        app.SaveKeyStoreUnlessDone();
        // One used slot means "lost" was removed again and only "kept" remains.
        EXPECT_EQ(core::CountUsedSlots(), 1u);
        EXPECT_EQ(test::FileBytes(StorePath()), before);
        EXPECT_EQ(ShownTexts(), changed ? std::vector<QString>{Text(297)} : std::vector<QString>{});
    }
}

} // namespace
} // namespace kestrum::app
