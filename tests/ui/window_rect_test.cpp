// The shared window rectangle: its profile values, the placement on the screens, and a save
// followed by a restore that puts the next dialog in the same place.
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "tests/ui/ui_test_support.h"
#include "ui/kestrum_dialog.h"
#include "ui/window_rect.h"

namespace kestrum::test {
namespace {

using ui::WindowRect;

struct PlaceCase {
    const char* name;
    WindowRect stored;
    QList<QRect> screens;
    QPoint expected;
};

// Two screens side by side: the right one starts where the left one ends, at x 1920, and is
// smaller, 1280 by 1024.
const QRect kLeftScreen(0, 0, 1920, 1080);
const QRect kRightScreen(1920, 0, 1280, 1024);

// Worked values: a stored 1800..2200 rectangle is 400 wide, so over the left screen's right edge
// at 1920 it moves to 1920 - 400 = 1520; 900..1200 is 300 high and moves up to 1080 - 300 = 780;
// 1800..2400 has 120 pixels on the left screen and 480 on the right one, so it goes onto the right
// screen at 1920. A rectangle wider or taller than the screen keeps the screen's left or top edge.
const PlaceCase kPlaces[] = {
    {"Inside", {100, 200, 500, 500}, {kLeftScreen}, {100, 200}},
    {"OverTheRightEdgeShiftsLeft", {1800, 100, 2200, 400}, {kLeftScreen}, {1520, 100}},
    {"OverTheBottomShiftsUp", {100, 900, 500, 1200}, {kLeftScreen}, {100, 780}},
    {"BeforeTheLeftEdgeShiftsRight", {-300, -50, 100, 250}, {kLeftScreen}, {0, 0}},
    {"WiderThanTheScreenKeepsTheLeftEdge", {-100, 10, 2100, 300}, {kLeftScreen}, {0, 10}},
    {"TallerThanTheScreenKeepsTheTopEdge", {10, -100, 300, 1300}, {kLeftScreen}, {10, 0}},
    {"OnTheSecondScreen", {2000, 100, 2400, 400}, {kLeftScreen, kRightScreen}, {2000, 100}},
    {"MostlyOnTheSecondScreenGoesThere", {1800, 100, 2400, 400}, {kLeftScreen, kRightScreen}, {1920, 100}},
    {"ScreenNoLongerThereGoesToTheNearest", {3300, 100, 3700, 400}, {kLeftScreen}, {1520, 100}},
    {"FarLeftOfBothScreens", {-5000, 500, -4600, 800}, {kLeftScreen, kRightScreen}, {0, 500}},
};

class PlaceStoredRect : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceStoredRect, ShiftsOntoTheNearestScreen) {
    const PlaceCase& c = GetParam();
    EXPECT_EQ(ui::PlaceStoredRect(c.stored, c.screens), c.expected);
}

INSTANTIATE_TEST_SUITE_P(All, PlaceStoredRect, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

// Each side is saved as a decimal string under its own key in the Default section, with the minus
// sign kept, and reads back as stored.
TEST_F(UiTest, TheRectangleIsFourDecimalStringsInDefault) {
    ui::SaveWindowRect({-12, 34, 560, -7});
    EXPECT_EQ(platform::GetProfileString(u"Default", u"left"), u"-12");
    EXPECT_EQ(platform::GetProfileString(u"Default", u"top"), u"34");
    EXPECT_EQ(platform::GetProfileString(u"Default", u"right"), u"560");
    EXPECT_EQ(platform::GetProfileString(u"Default", u"bottom"), u"-7");
    WindowRect read;
    EXPECT_EQ(ui::ReadWindowRect(read), ui::kWindowRectStored);
    EXPECT_EQ(read.left, -12);
    EXPECT_EQ(read.bottom, -7);
}

// Nothing stored resets the output to zeros, as left shows, and an all-zero saved rectangle counts
// as none; restoring then leaves the dialog where it was moved.
TEST_F(UiTest, NothingStoredLeavesTheDialogWhereItIs) {
    WindowRect read{1, 2, 3, 4};
    EXPECT_EQ(ui::ReadWindowRect(read), ui::kNoWindowRect);
    EXPECT_EQ(read.left, 0);
    ui::SaveWindowRect({0, 0, 0, 0});
    EXPECT_EQ(ui::ReadWindowRect(read), ui::kNoWindowRect);

    ui::KestrumDialog dialog(1, 100, 50, ui::KestrumDialog::Keys::Standard);
    dialog.move(37, 41);
    ui::RestoreWindowRect(dialog);
    EXPECT_EQ(dialog.pos(), QPoint(37, 41));
}

// Positions are compared by frame geometry, the corner SaveWindowRectOf stores as left and top, as
// the last check shows.
TEST_F(UiTest, SaveThenRestoreOpensTheNextDialogInTheSamePlace) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ui::KestrumDialog first(1, 100, 50, ui::KestrumDialog::Keys::Standard);
    first.move(screen.left() + 60, screen.top() + 45);
    RunWith(first, [](ui::KestrumDialog& d) {
        ui::SaveWindowRectOf(d);
        d.close();
    });
    const QPoint where = first.frameGeometry().topLeft();

    ui::KestrumDialog second(1, 100, 50, ui::KestrumDialog::Keys::Standard);
    ui::RestoreWindowRect(second);
    QPoint shownAt;
    RunWith(second, [&shownAt](ui::KestrumDialog& d) {
        shownAt = d.frameGeometry().topLeft();
        // Saved again unchanged: the place does not drift from one dialog to the next.
        ui::SaveWindowRectOf(d);
        d.close();
    });
    EXPECT_EQ(shownAt, where);
    WindowRect stored;
    ui::ReadWindowRect(stored);
    EXPECT_EQ(QPoint(stored.left, stored.top), where);
}

// The stored rectangle is far larger than the dialog, yet restoring only moves it.
TEST_F(UiTest, RestoringKeepsTheDialogsOwnSize) {
    ui::SaveWindowRect({10, 10, 2000, 1500});
    ui::KestrumDialog dialog(1, 100, 50, ui::KestrumDialog::Keys::Standard);
    const QSize size = dialog.size();
    ui::RestoreWindowRect(dialog);
    EXPECT_EQ(dialog.size(), size);
}

} // namespace
} // namespace kestrum::test
