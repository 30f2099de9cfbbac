// The dispatcher: every code of the command line reaches its row; the row's done and BusyOff rules
// hold also for the commands that are not built yet.
#include "app/application/dispatch_command.h"

#include <QDialog>
#include <QList>
#include <gtest/gtest.h>

#include "app/application/kestrum_app.h"
#include "tests/app/startup/startup_test_support.h"
#include "ui/message_boxes.h"
#include "ui/window_bus/window_bus.h"
#include "ui/window_bus/window_message.h"

namespace kestrum::app {
namespace {

class DispatchCommandTest : public test::StartupTest {};

constexpr quint32 kBusyOff = static_cast<quint32>(ui::KestrumMsgCode::BusyOff);
// Broadcast after the dispatch: broadcasts arrive in order, so whatever the dispatch posted is in
// before it.
constexpr quint32 kSentinel = static_cast<quint32>(ui::KestrumMsgCode::ReloadTarget);

bool PostsBusyOff(int code) {
    return code == kCommandDrop || code == kCommandEncrypt || code == kCommandUnlock || code == kCommandChangeGroup;
}

TEST_F(DispatchCommandTest, EveryCodeKeepsItsRow) {
    QDialog target;
    target.setWindowTitle(QStringLiteral("listener"));
    QList<quint32> codes;
    ui::SetWindowMessageHandler(&target, [&codes](quint32 code, qint64) -> qint64 {
        codes.append(code);
        return 0;
    });
    target.show();

    for (int code = kCommandNone; code <= kCommandUnknown; ++code) {
        SCOPED_TRACE(code);
        ui::MessageBoxes::Reset();
        ui::MessageBoxes::SetScripted(true);
        codes.clear();
        CKestrumApp app;
        app.sharedMessage = ui::KestrumMessage();
        CKestrumCommandLineInfo commandLine;
        commandLine.command = code;

        DispatchCommand(app, commandLine, code);
        ASSERT_TRUE(ui::BroadcastWindowMessage(app.sharedMessage, kSentinel));
        ASSERT_TRUE(test::PeerProcess::WaitUntil([&codes] { return codes.contains(kSentinel); }));

        // No command changes the key store yet, so every run is done with it.
        EXPECT_EQ(app.commandDone, 1);
        const QList<quint32> expectedCodes =
            PostsBusyOff(code) ? QList<quint32>{kBusyOff, kSentinel} : QList<quint32>{kSentinel};
        EXPECT_EQ(codes, expectedCodes);

        const auto& boxes = ui::MessageBoxes::Records();
        if (code == kCommandNone || code == kCommandUnknown) {
            EXPECT_TRUE(boxes.empty());
        } else if (code == kCommandVersionInfo) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, Text(245));
            EXPECT_TRUE(boxes[0].text.startsWith(Text(158)));
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, Text(158));
            EXPECT_TRUE(boxes[0].text.contains(QString::fromStdU16String(CommandArgument(code))));
        }
    }
}

TEST(CommandTableTest, RowsAreInCodeOrder) {
    const auto table = CommandTable();
    ASSERT_EQ(table.size(), static_cast<std::size_t>(kCommandUnknown + 1));
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].code, static_cast<int>(i));
    }
}

} // namespace
} // namespace kestrum::app
