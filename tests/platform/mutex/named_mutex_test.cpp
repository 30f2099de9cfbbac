/*
 * Tests NamedMutex as a named, recursive, cross-process lock. A second Create of a name finds the
 * mutex existing without owning it. Wait and Release count ownership. A holder that closes or dies
 * while owning leaves the mutex abandoned for the next waiter. Names must be single file names.
 * The cross-process cases drive a helper through "serve" commands and compare its replies with the
 * numeric result codes.
 */
#include "platform/named_mutex.h"
#include "tests/platform/helper/helper_process.h"
#include "tests/support/fresh_user.h"

#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace kestrum::platform {
namespace {

namespace fs = std::filesystem;
using NamedMutexTest = test::FreshUserTest;

// The helper prints results as their integer values, so expected results are turned into the same
// text.
std::string Code(MutexCreateResult result) {
    return std::to_string(static_cast<int>(result));
}
std::string Code(MutexWaitResult result) {
    return std::to_string(static_cast<int>(result));
}

TEST_F(NamedMutexTest, ASecondHandleFindsItExistingAndWaitsForTheRelease) {
    NamedMutex first, second;
    ASSERT_EQ(first.Create(u"Kestrum730", true), MutexCreateResult::kCreated);
    EXPECT_TRUE(first.owned());
    EXPECT_EQ(second.Create(u"Kestrum730", true), MutexCreateResult::kAlreadyExists);
    EXPECT_TRUE(second.isOpen());
    EXPECT_FALSE(second.owned());
    EXPECT_TRUE(NamedMutex::IsHeldElsewhere(u"Kestrum730"));
    EXPECT_FALSE(second.Release()); // not its owner
    EXPECT_EQ(second.Wait(0), MutexWaitResult::kTimeout);

    EXPECT_TRUE(first.Release());
    // IsHeldElsewhere is true while any handle owns the mutex, this process's own handles
    // included, and false once the only owner releases it.
    EXPECT_FALSE(NamedMutex::IsHeldElsewhere(u"Kestrum730"));
    EXPECT_EQ(second.Wait(0), MutexWaitResult::kAcquired);
    EXPECT_FALSE(first.Release());
    EXPECT_EQ(first.Wait(0), MutexWaitResult::kTimeout);
    second.Close();
    // Closing while owning leaves the mutex abandoned. The next Wait reports kAbandoned, and that
    // Wait also gains ownership.
    EXPECT_EQ(first.Wait(0), MutexWaitResult::kAbandoned); // second closed while it owned the mutex
}

TEST_F(NamedMutexTest, OwnershipCountsRecursively) {
    NamedMutex mutex;
    ASSERT_EQ(mutex.Create(u"KESTRUM_LOGIN", true), MutexCreateResult::kCreated);
    // Created owned plus one Wait makes a count of two. The first Release leaves the mutex held,
    // the second frees it, and a third fails.
    EXPECT_EQ(mutex.Wait(0), MutexWaitResult::kAcquired);
    EXPECT_TRUE(mutex.Release());
    EXPECT_TRUE(NamedMutex::IsHeldElsewhere(u"KESTRUM_LOGIN"));
    EXPECT_TRUE(mutex.Release());
    EXPECT_FALSE(NamedMutex::IsHeldElsewhere(u"KESTRUM_LOGIN"));
    EXPECT_FALSE(mutex.Release());
}

TEST_F(NamedMutexTest, ExistsWhileAnyHandleIsOpenEvenWithoutOwner) {
    NamedMutex idle, later;
    ASSERT_EQ(idle.Create(u"KESTRUM_TARGET", false), MutexCreateResult::kCreated);
    EXPECT_FALSE(idle.owned());
    // An open but unowned mutex counts as not held, yet its name still exists, so the next Create
    // finds it.
    EXPECT_FALSE(NamedMutex::IsHeldElsewhere(u"KESTRUM_TARGET"));
    EXPECT_EQ(later.Create(u"KESTRUM_TARGET", true), MutexCreateResult::kAlreadyExists);
    EXPECT_FALSE(later.owned());
    idle.Close();
    later.Close();
    // Once both handles are closed the name is gone, so Create makes it afresh and owns it.
    EXPECT_EQ(later.Create(u"KESTRUM_TARGET", true), MutexCreateResult::kCreated);
    EXPECT_TRUE(later.owned());
}

TEST_F(NamedMutexTest, NamesAreSingleFileNames) {
    const std::u16string tooLong(201, u'm');
    // Each of these is refused: empty, the dot names, a slash, a backslash, an embedded NUL, an
    // unpaired surrogate, and 201 units. By contrast, 200 units and non-ASCII letters pass.
    for (std::u16string_view name :
         {std::u16string_view(u""), std::u16string_view(u"."), std::u16string_view(u".."), std::u16string_view(u"a/b"),
          std::u16string_view(u"Global\\Kestrum730"), std::u16string_view(u"x\0y", 3), std::u16string_view(u"\xD800x"),
          std::u16string_view(tooLong)}) {
        NamedMutex mutex;
        EXPECT_EQ(mutex.Create(name, true), MutexCreateResult::kFailed);
        EXPECT_FALSE(mutex.isOpen());
        EXPECT_EQ(mutex.Wait(0), MutexWaitResult::kFailed);
        EXPECT_FALSE(NamedMutex::IsHeldElsewhere(name));
    }
    EXPECT_TRUE(NamedMutex::IsValidName(std::u16string(200, u'm')));
    EXPECT_TRUE(NamedMutex::IsValidName(u"ミューテックス"));
}

TEST_F(NamedMutexTest, TheProbeNeverMakesTheFile) {
    EXPECT_FALSE(NamedMutex::IsHeldElsewhere(u"Kestrum730"));
    // The probe must not create the mutex file under runtimeDir()/kestrum.
    EXPECT_FALSE(fs::exists(user.runtimeDir() / "kestrum" / "Kestrum730"));
}

TEST_F(NamedMutexTest, NoMutexInARuntimeFolderThatIsALink) {
    fs::create_directory(user.root() / "elsewhere");
    // The runtime "kestrum" folder is a link to another folder, so Create must fail and write
    // nothing through it.
    fs::create_directory_symlink(user.root() / "elsewhere", user.runtimeDir() / "kestrum");
    NamedMutex mutex;
    EXPECT_EQ(mutex.Create(u"Kestrum730", true), MutexCreateResult::kFailed);
    EXPECT_TRUE(fs::is_empty(user.root() / "elsewhere"));
}

TEST_F(NamedMutexTest, AnotherProcessHoldsAndReleases) {
    test::HelperProcess other({"serve"});
    ASSERT_TRUE(other.started());
    ASSERT_EQ(other.Ask("mutex-create\tKestrum730\t1"), Code(MutexCreateResult::kCreated));

    NamedMutex mine;
    EXPECT_EQ(mine.Create(u"Kestrum730", true), MutexCreateResult::kAlreadyExists);
    EXPECT_TRUE(NamedMutex::IsHeldElsewhere(u"Kestrum730"));
    EXPECT_EQ(mine.Wait(0), MutexWaitResult::kTimeout);

    EXPECT_EQ(other.Ask("mutex-release"), "1");
    EXPECT_EQ(mine.Wait(0), MutexWaitResult::kAcquired);
    // The helper's probe reports 1 while this process owns the mutex, so ownership is seen across
    // processes.
    EXPECT_EQ(other.Ask("mutex-probe\tKestrum730"), "1");
    EXPECT_EQ(other.Ask("mutex-wait\t0"), Code(MutexWaitResult::kTimeout));
    EXPECT_TRUE(mine.Release());
    EXPECT_EQ(other.Ask("mutex-wait\t0"), Code(MutexWaitResult::kAcquired));
}

TEST_F(NamedMutexTest, AWaiterGetsTheMutexWhenTheOtherProcessReleasesIt) {
    // Both the infinite wait and a long finite one must return as soon as the helper releases. The
    // waiter thread blocks while the main thread asks the helper to release.
    for (std::uint32_t timeout : {NamedMutex::kInfinite, 60000u}) {
        test::HelperProcess other({"serve"});
        ASSERT_TRUE(other.started());
        ASSERT_EQ(other.Ask("mutex-create\tKESTRUM_LOGIN\t1"), Code(MutexCreateResult::kCreated));
        NamedMutex mine;
        ASSERT_EQ(mine.Create(u"KESTRUM_LOGIN", true), MutexCreateResult::kAlreadyExists);
        MutexWaitResult result = MutexWaitResult::kFailed;
        // result is written by the waiter and read only after join, so it needs no other guard.
        std::thread waiter([&] { result = mine.Wait(timeout); });
        EXPECT_EQ(other.Ask("mutex-release"), "1");
        waiter.join();
        EXPECT_EQ(result, MutexWaitResult::kAcquired) << timeout;
        EXPECT_EQ(other.Ask("mutex-probe\tKESTRUM_LOGIN"), "1");
    }
}

TEST_F(NamedMutexTest, AHolderThatDiesLeavesAnAbandonedMutexThatCountsAsAcquired) {
    test::HelperProcess other({"serve"});
    ASSERT_TRUE(other.started());
    ASSERT_EQ(other.Ask("mutex-create\tKESTRUM_TARGET\t1"), Code(MutexCreateResult::kCreated));
    NamedMutex mine, third;
    ASSERT_EQ(mine.Create(u"KESTRUM_TARGET", false), MutexCreateResult::kAlreadyExists);

    // Kill ends the helper with SIGKILL while it owns the mutex. mine stays open, so the mutex
    // outlives the helper as abandoned.
    other.Kill();
    EXPECT_FALSE(NamedMutex::IsHeldElsewhere(u"KESTRUM_TARGET"));
    // kAbandoned counts as acquired: afterwards mine owns the mutex and the probe shows it held.
    EXPECT_EQ(mine.Wait(NamedMutex::kInfinite), MutexWaitResult::kAbandoned);
    EXPECT_TRUE(mine.owned());
    EXPECT_TRUE(NamedMutex::IsHeldElsewhere(u"KESTRUM_TARGET"));

    // A proper release leaves nothing abandoned behind it.
    EXPECT_EQ(third.Create(u"KESTRUM_TARGET", true), MutexCreateResult::kAlreadyExists);
    EXPECT_TRUE(mine.Release());
    EXPECT_EQ(third.Wait(0), MutexWaitResult::kAcquired);
}

TEST_F(NamedMutexTest, AHolderThatDiesAloneLeavesNoMutex) {
    test::HelperProcess other({"serve"});
    ASSERT_TRUE(other.started());
    ASSERT_EQ(other.Ask("mutex-create\tKestrum730\t1"), Code(MutexCreateResult::kCreated));
    // With no other handle open, the dead holder leaves nothing behind, so Create makes the mutex
    // anew and it is free.
    other.Kill();

    // No handle was left, so the mutex is made afresh rather than found abandoned.
    NamedMutex idle;
    EXPECT_EQ(idle.Create(u"Kestrum730", false), MutexCreateResult::kCreated);
    EXPECT_EQ(idle.Wait(0), MutexWaitResult::kAcquired);
}

} // namespace
} // namespace kestrum::platform
