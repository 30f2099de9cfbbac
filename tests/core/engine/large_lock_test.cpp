// A lock large enough to be read ahead on a thread of its own and written by direct I/O, stopped
// half-way by a Cancel, a disk that fills up or a source that can no longer be read: the source and
// the old target the user agreed to replace stay as they were, and nothing of the job is left.
#include "core/engine/lock_engine.h"
#include "core/format/cancel_flags.h"
#include "engine_fixture.h"

namespace kestrum::core::test {
namespace {

// Several times the read-ahead's ring and the direct writer's pieces.
constexpr std::size_t kLargeBytes = 24 << 20;

enum class Stop { Cancel, DiskFull, SourceCut };

struct StopCase {
    const char* name;
    Stop stop;
    int result;
    int message;
};

class LargeLockTest : public EngineTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(LargeLockTest, StoppedHalfWayLosesNothing) {
    const StopCase& c = GetParam();
    const fs::path source = docs / "film.bin";
    const std::string content = Content(kLargeBytes, 'f');
    WriteFile(source, content);
    const fs::path target = docs / "film_bin.kvt";
    WriteFile(target, "old target");
    ui.AnswerOverwrite(IDOK);

    // Fired once the encryption is a third of the way through.
    HookedHost stopping(
        platform::FaultPoint::Write,
        [&](const ProgressJob& job) {
            switch (c.stop) {
            case Stop::Cancel:
                job.cancel();
                break;
            case Stop::DiskFull:
                platform::ArmFault(platform::FaultPoint::Write, 0, platform::FileResult::DiskFull);
                break;
            case Stop::SourceCut:
                fs::resize_file(source, 0);
                break;
            }
        },
        [](const ProgressJob& job) { return job.percent() >= 33; });
    EXPECT_EQ(LockItem(ui, stopping, U(source), kGroupId, 1), c.result);
    ASSERT_TRUE(stopping.fired());
    platform::DisarmAllFaults();
    ShowLockResult(ui);
    EXPECT_EQ(ui.MessageIds(), std::vector<int>{c.message});

    EXPECT_EQ(ReadFile(target), "old target");
    if (c.stop != Stop::SourceCut) {
        EXPECT_EQ(ReadFile(source), content);
    }
    EXPECT_EQ(Names(docs), (std::vector<std::string>{"film.bin", "film_bin.kvt"}));
    EXPECT_TRUE(WorkFoldersEmpty());
    EXPECT_FALSE(EncryptCancelFlag);

    // The next lock runs whole.
    WriteFile(source, content);
    ui.AnswerOverwrite(IDOK);
    ASSERT_EQ(Lock(source), 0);
    ASSERT_EQ(Unlock(target), 0);
    EXPECT_EQ(ReadFile(source), content);
}

INSTANTIATE_TEST_SUITE_P(Stops, LargeLockTest,
                         ::testing::Values(StopCase{"Cancel", Stop::Cancel, -15, 167},
                                           StopCase{"DiskFull", Stop::DiskFull, -37, 168},
                                           StopCase{"SourceCut", Stop::SourceCut, -36, 168}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrum::core::test
