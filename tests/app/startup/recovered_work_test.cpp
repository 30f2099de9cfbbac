// The start-up sweep as Kestrum runs it: an edited view copy a killed run left is kept and the
// user is told where, once.
#include "app/application/recovered_work.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "core/engine/recovered_copies.h"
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

} // namespace
} // namespace kestrum::test
