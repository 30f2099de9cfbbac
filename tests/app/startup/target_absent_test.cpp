// IsTargetAbsent tells whether kestrum_target (here the peer holding its mutex) runs, and leaves the
// mutex as it found it.
#include "app/command_context/target_test.h"

#include <gtest/gtest.h>

#include "platform/named_mutex.h"
#include "tests/app/startup/startup_test_support.h"

namespace kestrum::app {
namespace {

class TargetAbsentTest : public test::StartupTest {};

TEST_F(TargetAbsentTest, TargetThatRunsIsSeenAndKeepsItsMutex) {
    auto target = StartPeer({QStringLiteral("--mutex"), QString::fromStdU16String(std::u16string(kTargetMutexName))});
    EXPECT_EQ(IsTargetAbsent(), kTargetRuns);
    EXPECT_TRUE(target->running());
    EXPECT_TRUE(platform::NamedMutex::IsHeldElsewhere(kTargetMutexName));
    // A second kestrum_target still finds the first one.
    platform::NamedMutex second;
    EXPECT_EQ(second.Create(kTargetMutexName, true), platform::MutexCreateResult::kAlreadyExists);
}

TEST_F(TargetAbsentTest, NoTargetAndNothingLeftBehind) {
    EXPECT_EQ(IsTargetAbsent(), kTargetAbsent);
    // A kestrum_target that starts right afterwards is the first one.
    platform::NamedMutex target;
    EXPECT_EQ(target.Create(kTargetMutexName, true), platform::MutexCreateResult::kCreated);
    EXPECT_TRUE(target.owned());
}

} // namespace
} // namespace kestrum::app
