// The dispatcher: every code of the command line reaches its row's handler, and the row's done and BusyOff
// rules hold, also when the handler has nothing to work on.
#include "app/application/dispatch_command.h"

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

#include "app/application/kestrum_app.h"
#include "app/commands/command_services.h"
#include "app/commands/conf_command.h"
#include "app/commands/edit_commands.h"
#include "app/commands/item_commands.h"
#include "app/commands/registration_commands.h"
#include "app/commands/send_command.h"
#include "app/commands/target_commands.h"
#include "tests/app/startup/startup_test_support.h"
#include "tests/support/fake_engine_ui.h"
#include "tests/support/fake_progress_host.h"
#include "tests/ui/login/fake_target_link.h"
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

// What one code does on a command line without paths, kestrum_target's window letting the gates through.
struct DispatchRow {
    int code;
    CommandHandler handler;
    int commandDone;
    int busyOffs;
    // The engine-UI message an item command shows (0: none); the other commands show a message box.
    int itemMessage;
};

constexpr DispatchRow kRows[] = {
    {kCommandNone, nullptr, 1, 0, 0},
    {kCommandDrop, RunDrop, 0, 1, 0},
    {kCommandSend, RunSend, 0, 0, 0},
    {kCommandEdit, RunEdit, 0, 0, 0},
    {kCommandSkin, ShowTargetChooser, 0, 0, 0},
    {kCommandConf, RunConf, 0, 0, 0},
    {kCommandEncrypt, RunEncrypt, 0, 1, 225},
    {kCommandDecrypt, RunDecrypt, 0, 0, 175},
    {kCommandRegist, RunRegist, 1, 0, 0},
    {kCommandUnregist, RunUnregist, 1, 0, 0},
    {kCommandAddGroup, RunAddGroup, 1, 0, 0},
    {kCommandAddTarget, InstallTarget, 1, 0, 0},
    {kCommandRegistP, RunRegistP, 1, 0, 0},
    {kCommandDispFileInfo, RunFileInfo, 1, 0, 0},
    {kCommandUnlock, RunUnlock, 0, 1, 175},
    {kCommandTempView, RunTempView, 0, 0, 175},
    {kCommandChangeGroup, RunChangeGroup, 0, 1, 225},
    {kCommandVersionInfo, ShowAboutBox, 1, 0, 0},
    {kCommandEditPro, RunEditPro, 0, 0, 0},
    {kCommandUnknown, nullptr, 1, 0, 0},
};

// The installer's commands; /addgrp without a path ends before its gate.
bool IsSilentCommand(CommandHandler handler) {
    return handler == RunRegist || handler == RunUnregist || handler == RunRegistP || handler == RunAddGroup;
}

bool IsItemCommand(CommandHandler handler) {
    return handler != nullptr && handler != ShowAboutBox && handler != InstallTarget && handler != ShowTargetChooser &&
           !IsSilentCommand(handler);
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

    const auto table = CommandTable();
    ASSERT_EQ(table.size(), std::size(kRows));
    for (const DispatchRow& row : kRows) {
        SCOPED_TRACE(row.code);
        ui::MessageBoxes::Reset();
        ui::MessageBoxes::SetScripted(true);
        codes.clear();
        test::FakeEngineUi engineUi;
        test::FakeProgressHost host;
        test::FakeTargetLink targetLink;
        targetLink.hasWindow = true;
        targetLink.visible = true;
        ItemCommandServices services;
        services.ui = &engineUi;
        services.host = &host;
        services.target = &targetLink;
        services.isTargetAbsent = [] { return 0; };
        ScopedItemCommandServices installed(services);
        CKestrumApp app;
        app.sharedMessage = ui::KestrumMessage();
        CKestrumCommandLineInfo commandLine;
        commandLine.command = row.code;

        EXPECT_EQ(table[static_cast<std::size_t>(row.code)].code, row.code);
        EXPECT_EQ(table[static_cast<std::size_t>(row.code)].handler, row.handler);
        // The conf, send and key-management rows open their dialogs; end them as their close boxes would.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        });
        if (row.handler == RunConf || row.handler == RunSend || row.handler == ShowTargetChooser ||
            row.handler == ShowAboutBox || row.handler == RunEdit || row.handler == RunEditPro) {
            closer.start(10);
        }
        DispatchCommand(app, commandLine, row.code);
        closer.stop();
        ASSERT_TRUE(ui::BroadcastWindowMessage(app.sharedMessage, kSentinel));
        ASSERT_TRUE(test::PeerProcess::WaitUntil([&codes] { return codes.contains(kSentinel); }));

        EXPECT_EQ(app.commandDone, row.commandDone);
        QList<quint32> expectedCodes(row.busyOffs, kBusyOff);
        expectedCodes.append(kSentinel);
        EXPECT_EQ(codes, expectedCodes);
        EXPECT_TRUE(host.runs().empty());

        const auto& boxes = ui::MessageBoxes::Records();
        if (IsItemCommand(row.handler)) {
            EXPECT_TRUE(boxes.empty());
            const std::vector<int> expectedMessages =
                row.itemMessage != 0 ? std::vector<int>{row.itemMessage} : std::vector<int>{};
            EXPECT_EQ(engineUi.MessageIds(), expectedMessages);
            if (row.code == kCommandDispFileInfo) {
                ASSERT_EQ(engineUi.calls().size(), 1u);
                EXPECT_EQ(engineUi.calls()[0].kind, test::FakeEngineUi::Kind::LockFileInfo);
                EXPECT_EQ(engineUi.calls()[0].role, core::DialogRole::MainWindow);
            }
        } else if (row.handler == nullptr || IsSilentCommand(row.handler)) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_TRUE(engineUi.MessageIds().empty());
        } else if (row.handler == ShowAboutBox || row.handler == ShowTargetChooser) {
            EXPECT_TRUE(boxes.empty());
        } else if (row.handler == InstallTarget) {
            // No file named: nothing can be copied, and nothing is listed.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, Text(228));
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, Text(158));
            EXPECT_TRUE(boxes[0].text.contains(QString::fromStdU16String(CommandArgument(row.code))));
        }
    }
}

// A code beyond the table runs as an unknown switch: nothing but the done flag.
TEST_F(DispatchCommandTest, CodeOutsideTheTableIsAnUnknownSwitch) {
    ui::MessageBoxes::SetScripted(true);
    CKestrumApp app;
    CKestrumCommandLineInfo commandLine;
    EXPECT_EQ(DispatchCommand(app, commandLine, 57), 0);
    EXPECT_EQ(app.commandDone, 1);
    EXPECT_TRUE(ui::MessageBoxes::Records().empty());
}

} // namespace
} // namespace kestrum::app
