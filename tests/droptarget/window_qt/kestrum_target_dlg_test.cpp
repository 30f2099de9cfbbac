// The window as Qt delivers to it: a drop of local files becomes Kestrum's list, the tray menu greys
// while Kestrum works, and the window answers KestrumMsg under its class on the window bus.
#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "droptarget/window_qt/kestrum_target_dlg.h"
#include "platform/profile.h"
#include "tests/droptarget/target_fakes.h"
#include "tests/ui/ui_test_support.h"
#include "ui/window_bus/window_bus.h"
#include "ui/window_bus/window_message.h"

namespace kestrum::target {
namespace {

class TargetWindowTest : public test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"loginMode", 1));
        controller.emplace(window, starter, screenSaver, login, u"/opt/kestrum");
        window.Attach(*controller);
    }
    void TearDown() override {
        window.hide();
        UiTest::TearDown();
    }

    QAction* TrayAction(int command) {
        for (QAction* action : window.trayMenu().actions()) {
            if (action->objectName() == QString::number(command)) {
                return action;
            }
        }
        return nullptr;
    }

    Ckestrum_targetDlg window;
    test::FakeStarter starter;
    test::FakeScreenSaver screenSaver;
    test::FakeLogin login;
    std::optional<TargetController> controller;
};

TEST_F(TargetWindowTest, DropOfLocalFilesStartsKestrumOnTheirList) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/u/a b.txt")), QUrl(QStringLiteral("https://example.org/x")),
                  QUrl::fromLocalFile(QStringLiteral("/home/u/dir"))});
    // As the desktop delivers a drag: it enters the window, moves over it, and is dropped.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    move.ignore();
    QCoreApplication::sendEvent(&window, &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);

    ASSERT_EQ(starter.runs.size(), 1u);
    EXPECT_EQ(starter.runs[0].program, u"/opt/kestrum/kestrum");
    ASSERT_EQ(starter.runs[0].arguments.size(), 3u);
    std::ifstream list(std::filesystem::path(starter.runs[0].arguments[2]), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(list), {}};
    const std::u16string expected = u"/home/u/a b.txt\r\n/home/u/dir\r\n";
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 2));
}

TEST_F(TargetWindowTest, TrayMenuGreysKestrumCommandsWhileKestrumWorks) {
    ASSERT_NE(TrayAction(kMenuConf), nullptr);
    EXPECT_TRUE(TrayAction(kMenuConf)->isEnabled());
    controller->OnKestrumMsg(1);
    EXPECT_FALSE(TrayAction(kMenuConf)->isEnabled());
    EXPECT_FALSE(TrayAction(kMenuHelp)->isEnabled());
    EXPECT_TRUE(TrayAction(kMenuExit)->isEnabled());
    controller->OnKestrumMsg(2);
    EXPECT_TRUE(TrayAction(kMenuConf)->isEnabled());

    TrayAction(kMenuSkin)->trigger();
    ASSERT_EQ(starter.runs.size(), 1u);
    EXPECT_EQ(starter.runs[0].arguments, std::vector<std::u16string>{u"/skin"});
}

TEST_F(TargetWindowTest, AnswersKestrumMsgUnderItsClass) {
    const auto found = ui::FindWindow({.className = ui::kTargetWindowClass});
    ASSERT_TRUE(found);
    EXPECT_TRUE(ui::IsWindowVisible(*found));
    // Nothing is stored: the held password counts as differing.
    const ui::SendResult answer = ui::SendWindowMessage(*found, ui::KestrumMessage(), 7);
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(answer.answer, 1);
    EXPECT_EQ(window.size(), QSize(97, 96));
}

// Clicks on the fully transparent pixels go through to what lies below; every other pixel, faint ones
// included, takes them. The built-in picture is clear in its corners and solid in the middle.
TEST_F(TargetWindowTest, ClicksPassThroughTransparentPixelsOnly) {
    const core::TargetSkin& skin = controller->skin();
    ASSERT_EQ(skin.width, 97);
    const QRegion mask = window.mask();
    ASSERT_FALSE(mask.isEmpty());
    const std::vector<std::uint8_t>& pixels = skin.frames[0].bitmap.pixels;
    int faint = 0;
    for (int y = 0; y < skin.height; ++y) {
        for (int x = 0; x < skin.width; ++x) {
            const std::uint8_t alpha = pixels[(static_cast<std::size_t>(y) * skin.width + x) * 4 + 3];
            faint += alpha > 0 && alpha < 128 ? 1 : 0;
            ASSERT_EQ(mask.contains(QPoint(x, y)), alpha != 0) << x << ", " << y;
        }
    }
    EXPECT_GT(faint, 0); // the edge's soft pixels were among them
}

} // namespace
} // namespace kestrum::target
