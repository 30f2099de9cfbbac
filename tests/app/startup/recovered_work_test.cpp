// The start-up sweep as Kestrum runs it: an edited view copy a killed run left is kept and the
// user is told where, once; the copy an update cut short left is named at every start.
#include "app/application/recovered_work.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "core/engine/recovered_copies.h"
#include "core/recovery/cut_short_update.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"
#include "platform/text.h"
#include "tests/app/startup/startup_test_support.h"

namespace kestrum::test {
namespace {

namespace fs = std::filesystem;

class RecoveredWorkTest : public StartupTest {};

TEST_F(RecoveredWorkTest, KeptCopiesAreNamedOnceAtTheNextStart) {
    // A view that was killed left its copy without a journal: nothing says the locked file holds it.
    const fs::path view = user.dataHome() / "Kestrum" / "TempView";
    fs::create_directories(view);
    std::ofstream(view / "report.txt") << "edited";

    app::SweepAndAnnounceRecoveredWork();
    const fs::path kept = user.dataHome() / "Kestrum" / "Recovered" / "report.txt";
    EXPECT_FALSE(fs::exists(view));
    ASSERT_TRUE(fs::exists(kept));
    const std::vector<QString> shown = ShownTexts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains(QString::fromStdString(kept.string())));
    EXPECT_TRUE(shown[0].startsWith(Text(401).left(20)));

    app::SweepAndAnnounceRecoveredWork();
    EXPECT_EQ(ShownTexts().size(), 1u);
    EXPECT_TRUE(fs::exists(kept));
}

// An update cut short left its copy on disk: every start says where it is until the update runs
// again, and says nothing while an update runs.
TEST_F(RecoveredWorkTest, ACopyAnUpdateCutShortLeftIsNamedWhileNoUpdateRuns) {
    const fs::path copy = fs::path(platform::ToUtf8(platform::DiskTempFolder())) / "KestrumUpdates/SavedSettings";
    fs::create_directories(copy);
    std::ofstream(copy / "kestrum.gid") << "the groups";
    {
        platform::NamedMutex updating;
        ASSERT_EQ(updating.Create(core::kUpdateMutexName, true), platform::MutexCreateResult::kCreated);
        app::SweepAndAnnounceRecoveredWork();
        EXPECT_TRUE(ShownTexts().empty());
    }
    for (int start = 1; start <= 2; ++start) {
        app::SweepAndAnnounceRecoveredWork();
        const std::vector<QString> shown = ShownTexts();
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(start));
        EXPECT_TRUE(shown.back().contains(QString::fromStdString(copy.string())));
        EXPECT_TRUE(shown.back().startsWith(Text(527).left(20)));
    }
    EXPECT_TRUE(fs::exists(copy / "kestrum.gid"));
}

} // namespace
} // namespace kestrum::test
