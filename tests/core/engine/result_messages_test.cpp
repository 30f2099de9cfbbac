// The message each lock and unlock result shows, with its icon.
#include "engine_fixture.h"

namespace kestrum::core::test {
namespace {

struct MessageCase {
    int result;
    int message; // 0: none
    unsigned icon;
};

constexpr unsigned W = MB_ICONWARNING;
constexpr unsigned I = MB_ICONINFORMATION;

TEST_F(EngineTest, LockResultsAndTheirMessages) {
    const MessageCase cases[] = {
        {0, 0, 0},     {-13, 0, 0},   {-16, 0, 0},   {-10, 162, W}, {-12, 164, W}, {-14, 166, W}, {-15, 167, W},
        {-33, 223, W}, {-30, 168, W}, {-32, 168, W}, {-40, 168, W}, {-65, 291, W}, {-60, 169, W}, {-64, 169, W},
        {-66, 169, W}, {-67, 276, W}, {-71, 276, W}, {-70, 289, W}, {-80, 277, W}, {-90, 298, W}, {-2, 160, W},
        {-7, 160, W},  {-91, 160, W}, {-94, 405, W}, {-95, 160, W},
    };
    for (const MessageCase& c : cases) {
        kestrum::test::FakeEngineUi fresh;
        TheLockJobState().lockResult = c.result;
        ShowLockResult(fresh);
        ASSERT_EQ(fresh.calls().size(), c.message == 0 ? 0u : 1u) << c.result;
        if (c.message != 0) {
            EXPECT_EQ(fresh.calls()[0].id, c.message) << c.result;
            EXPECT_EQ(fresh.calls()[0].flags, MB_OK | c.icon) << c.result;
            EXPECT_EQ(fresh.calls()[0].captionId, kCaptionString);
        }
    }
}

TEST_F(EngineTest, UnlockResultsAndTheirMessages) {
    const MessageCase cases[] = {
        {0, 0, 0},     {-13, 0, 0},   {-90, 0, 0},   {-100, 0, 0},  {-11, 174, W}, {-12, 175, W}, {-14, 170, W},
        {-15, 167, I}, {-16, 167, I}, {-41, 171, W}, {-42, 172, W}, {-50, 173, W}, {-67, 179, W}, {-68, 286, W},
        {-81, 278, I}, {-82, 292, W}, {-48, 177, W}, {-92, 177, W}, {-3, 177, W},  {-95, 177, W},
    };
    for (const MessageCase& c : cases) {
        kestrum::test::FakeEngineUi fresh;
        TheLockJobState().unlockResult = c.result;
        ShowUnlockResult(fresh);
        ASSERT_EQ(fresh.calls().size(), c.message == 0 ? 0u : 1u) << c.result;
        if (c.message != 0) {
            EXPECT_EQ(fresh.calls()[0].id, c.message) << c.result;
            EXPECT_EQ(fresh.calls()[0].flags, MB_OK | c.icon) << c.result;
        }
    }
}

TEST_F(EngineTest, UnlockConvertedNamesReport) {
    LockJobState& state = TheLockJobState();
    state.unlockResult = -69;
    state.unlockSource = u"/d/Photos.kvc";
    state.unlockConvertedNames = u"/d/Photos/a_b";
    ui.SetText(288, u"changed");
    ShowUnlockResult(ui);
    ASSERT_EQ(ui.calls().size(), 1u);
    EXPECT_EQ(ui.calls()[0].kind, kestrum::test::FakeEngineUi::Kind::ConvertedNames);
    EXPECT_EQ(ui.calls()[0].text, u"/d/Photos.kvc\nchanged\n\n\n/d/Photos/a_b");
    EXPECT_EQ(ui.calls()[0].role, DialogRole::MainWindow);
    EXPECT_TRUE(state.unlockSource.empty());
    EXPECT_TRUE(state.unlockConvertedNames.empty());
}

} // namespace
} // namespace kestrum::core::test
