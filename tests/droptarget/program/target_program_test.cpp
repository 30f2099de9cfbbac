// kestrum_target run for real: its tray icon registers with the desktop's watcher, its menu read and
// clicked over dbusmenu starts the Kestrum of its folder, it follows KestrumMsg over the window bus, keeps
// one instance, and ends through its menu, Kestrum's quit code, a logout or a cancelled start-up login.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <signal.h>

#include "platform/named_mutex.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "tests/droptarget/program/fake_screen_saver.h"
#include "tests/droptarget/program/private_x_server.h"
#include "tests/droptarget/program/status_notifier_watcher.h"
#include "tests/support/fresh_user.h"
#include "ui/string_table.h"
#include "ui/window_bus/window_bus.h"
#include "ui/window_bus/window_message.h"

namespace kestrum::test {
namespace {

constexpr int kWaitMs = 20000;

class TargetProgramTest : public FreshUserTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(x_.display().isEmpty()) << "Xvfb could not be started";
        // A folder with a blank in its name, holding the program and a kestrum that notes its arguments.
        folder_ = user.root() / "kestrum bin";
        std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(KESTRUM_TARGET_PROGRAM, folder_ / "kestrum_target");
        log_ = user.root() / "kestrum.log";
        const std::filesystem::path fake = folder_ / "kestrum";
        QFile script(QString::fromStdString(fake.string()));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$KESTRUM_FAKE_LOG\"\n");
        script.close();
        std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
        user.setEnv("LANGUAGE", "en");
    }

    void TearDown() override {
        for (auto& process : processes_) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    QProcess& Start() {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), x_.display());
        environment.insert(QStringLiteral("KESTRUM_FAKE_LOG"), QString::fromStdString(log_.string()));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QString::fromStdString((folder_ / "kestrum_target").string()), {});
        process->waitForStarted();
        processes_.push_back(std::move(process));
        return *processes_.back();
    }

    static std::optional<ui::WindowRef> TargetWindow(qint64 pid) {
        return ui::FindWindow({.className = ui::kTargetWindowClass, .title = std::nullopt, .pid = pid});
    }
    static bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kWaitMs); }
    static bool Exited(QProcess& process) {
        return WaitFor([&] { return process.state() == QProcess::NotRunning; });
    }

    QStringList KestrumRuns() const {
        QFile file(QString::fromStdString(log_.string()));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static bool PositionSaved() { return platform::GetProfileInt(u"Target\\Position", u"x", -5) != -5; }

    PrivateXServer x_;
    std::filesystem::path folder_;
    std::filesystem::path log_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(TargetProgramTest, TrayMenuStartsKestrumAndGreysWhileKestrumIsBusy) {
    EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"loginMode", 1));
    StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.Register());
    QProcess& target = Start();
    ASSERT_TRUE(WaitFor([&] { return !watcher.itemService().isEmpty(); })) << "no tray icon registered";
    EXPECT_EQ(watcher.ItemProperty(QStringLiteral("Status")), QStringLiteral("Active"));
    ASSERT_TRUE(WaitFor([&] { return TargetWindow(target.processId()).has_value(); }));
    const ui::WindowRef window = *TargetWindow(target.processId());
    EXPECT_TRUE(ui::IsWindowVisible(window));

    std::vector<QString> labels;
    for (const TrayMenuItem& item : watcher.Menu()) {
        if (!item.separator) {
            labels.push_back(item.label);
        }
    }
    EXPECT_EQ(labels, (std::vector<QString>{"Key management", "Make a member key", "Lock settings", "Targets",
                                            "Version information", "Help", "Exit"}));
    const std::optional<TrayMenuItem> settings = watcher.FindItem(QStringLiteral("Lock settings"));
    ASSERT_TRUE(settings && settings->enabled);
    ASSERT_TRUE(watcher.Click(settings->id));
    ASSERT_TRUE(WaitFor([&] { return KestrumRuns() == QStringList{"/conf"}; }))
        << KestrumRuns().join(",").toStdString();

    // Kestrum's busy code greys the commands until its end code.
    ASSERT_TRUE(ui::BroadcastWindowMessage(ui::KestrumMessage(), 1));
    EXPECT_TRUE(WaitFor([&] { return !watcher.FindItem(QStringLiteral("Lock settings"))->enabled; }));
    EXPECT_FALSE(watcher.FindItem(QStringLiteral("Help"))->enabled);
    EXPECT_TRUE(watcher.FindItem(QStringLiteral("Exit"))->enabled);
    ASSERT_TRUE(ui::BroadcastWindowMessage(ui::KestrumMessage(), 2));
    EXPECT_TRUE(WaitFor([&] { return watcher.FindItem(QStringLiteral("Lock settings"))->enabled; }));

    // No password is held or stored: code 7 answers that they differ.
    const ui::SendResult answer = ui::SendWindowMessage(window, ui::KestrumMessage(), 7);
    ASSERT_TRUE(answer.answered());
    EXPECT_EQ(answer.answer, 1);

    ASSERT_TRUE(watcher.Click(watcher.FindItem(QStringLiteral("Exit"))->id));
    ASSERT_TRUE(Exited(target));
    EXPECT_EQ(target.exitCode(), 0);
    EXPECT_TRUE(PositionSaved());
}

TEST_F(TargetProgramTest, HidesForTheScreenSaverAndATrayClickBringsItBack) {
    EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"loginMode", 1));
    StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.Register());
    FakeScreenSaver screenSaver;
    ASSERT_TRUE(screenSaver.Register());
    screenSaver.active = true;
    QProcess& target = Start();
    ASSERT_TRUE(WaitFor([&] { return !watcher.itemService().isEmpty(); })) << "no tray icon registered";
    ASSERT_TRUE(WaitFor([&] { return TargetWindow(target.processId()).has_value(); }));
    const ui::WindowRef window = *TargetWindow(target.processId());
    ASSERT_TRUE(WaitFor([&] { return !ui::IsWindowVisible(window); })) << "the window did not hide";
    EXPECT_FALSE(watcher.FindItem(QStringLiteral("Lock settings"))->enabled);

    screenSaver.active = false;
    ASSERT_TRUE(watcher.Activate());
    EXPECT_TRUE(WaitFor([&] { return ui::IsWindowVisible(window); })) << "the window did not come back";
    EXPECT_TRUE(watcher.FindItem(QStringLiteral("Lock settings"))->enabled);
}

// A window hidden for the screen saver comes back without a tray click: by itself once the screen saver
// has ended when no tray shows its icon, and on a second start when one does.
TEST_F(TargetProgramTest, HiddenWindowComesBackWithoutATrayOrOnASecondStart) {
    EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"loginMode", 1));
    FakeScreenSaver screenSaver;
    ASSERT_TRUE(screenSaver.Register());
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "with a tray" : "without a tray");
        std::optional<StatusNotifierWatcher> watcher;
        if (tray) {
            watcher.emplace();
            ASSERT_TRUE(watcher->Register());
        }
        screenSaver.active = true;
        QProcess& target = Start();
        ASSERT_TRUE(WaitFor([&] { return TargetWindow(target.processId()).has_value(); }));
        const ui::WindowRef window = *TargetWindow(target.processId());
        ASSERT_TRUE(WaitFor([&] { return !ui::IsWindowVisible(window); })) << "the window did not hide";
        screenSaver.active = false;
        if (tray) {
            QTest::qWait(2500); // a tray is there to click: the window waits for it
            EXPECT_FALSE(ui::IsWindowVisible(window));
            QProcess& second = Start();
            ASSERT_TRUE(Exited(second));
        }
        EXPECT_TRUE(WaitFor([&] { return ui::IsWindowVisible(window); })) << "the window did not come back";
        target.kill();
        target.waitForFinished();
    }
}

TEST_F(TargetProgramTest, SecondStartLeavesTheFirstAndKestrumsQuitEndsIt) {
    EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"loginMode", 1));
    // The plain folder a killed change of group left goes at the start.
    const std::filesystem::path leftover = user.dataHome() / "Kestrum" / "ChGp";
    std::filesystem::create_directories(leftover);
    std::ofstream(leftover / "plain.txt") << "plain";
    QProcess& first = Start();
    ASSERT_TRUE(WaitFor([&] { return TargetWindow(first.processId()).has_value(); }));
    EXPECT_FALSE(std::filesystem::exists(leftover / "plain.txt"));

    QProcess& second = Start();
    ASSERT_TRUE(Exited(second));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(ui::FindWindows({.className = ui::kTargetWindowClass}).size(), 1u);

    ASSERT_TRUE(ui::BroadcastWindowMessage(ui::KestrumMessage(), 4));
    ASSERT_TRUE(Exited(first));
    EXPECT_FALSE(PositionSaved()); // code 4 comes from /unregist, which has just removed the settings
}

// Any program of the user can put a message on the bus; only ours are followed.
TEST_F(TargetProgramTest, QuitCodeFromAnotherProgramIsIgnored) {
    EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"loginMode", 1));
    QProcess& target = Start();
    std::optional<ui::WindowRef> window;
    ASSERT_TRUE(WaitFor([&] { return (window = TargetWindow(target.processId())).has_value(); }));
    ASSERT_TRUE(WaitFor([&] { return ui::IsWindowVisible(*window); }));
    ASSERT_EQ(QProcess::execute("dbus-send",
                                {"--session", "--type=signal", "/org/kestrum/Windows", "org.kestrum.Windows.Message",
                                 QStringLiteral("uint32:%1").arg(ui::KestrumMessage()), "uint32:4", "int64:0"}),
              0);
    EXPECT_TRUE(ui::IsWindowVisible(*window));
    EXPECT_EQ(target.state(), QProcess::Running);
    ASSERT_TRUE(ui::BroadcastWindowMessage(ui::KestrumMessage(), 4));
    EXPECT_TRUE(Exited(target));
}

// A logout or a closed terminal ends the drop target as its own exit does: its place is saved and the
// instance mutex goes, so that the next sign-in starts a new one.
TEST_F(TargetProgramTest, TerminationAndHangUpEndItAsItsExitDoes) {
    EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"loginMode", 1));
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        // Absent the first time round.
        (void)platform::DeleteKeyTree(platform::ProfileSectionKey(u"Target"));
        QProcess& target = Start();
        ASSERT_TRUE(WaitFor([&] { return TargetWindow(target.processId()).has_value(); }));
        ASSERT_EQ(::kill(static_cast<pid_t>(target.processId()), signal), 0);
        ASSERT_TRUE(Exited(target));
        EXPECT_EQ(target.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(target.exitCode(), 0);
        EXPECT_TRUE(PositionSaved());
        EXPECT_FALSE(platform::NamedMutex::IsHeldElsewhere(u"KESTRUM_TARGET"));
    }
}

TEST_F(TargetProgramTest, SecondStartWithoutTheFirstsWindowSaysItRunsOrWaitsForItsLogin) {
    platform::NamedMutex first;
    ASSERT_EQ(first.Create(u"KESTRUM_TARGET", true), platform::MutexCreateResult::kCreated);
    {
        // The first one's start-up login is open: the second ends without a word.
        platform::NamedMutex login;
        ASSERT_EQ(login.Create(u"KESTRUM_LOGIN", true), platform::MutexCreateResult::kCreated);
        QProcess& second = Start();
        ASSERT_TRUE(Exited(second));
        EXPECT_TRUE(ui::FindWindows({.className = ui::kDialogWindowClass}).empty());
    }
    QProcess& second = Start();
    std::optional<ui::WindowRef> message;
    ASSERT_TRUE(WaitFor([&] {
        message = ui::FindWindow({.className = std::nullopt, .title = ui::LoadString(214), .pid = second.processId()});
        return message.has_value();
    })) << "no message that the drop target runs";
    EXPECT_TRUE(ui::CloseWindow(*message).answered());
    ASSERT_TRUE(Exited(second));
    EXPECT_TRUE(KestrumRuns().isEmpty());
}

TEST_F(TargetProgramTest, CancelledStartUpLoginEndsWithoutWindowOrTrayIcon) {
    StatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.Register());
    QProcess& target = Start();
    std::optional<ui::WindowRef> login;
    ASSERT_TRUE(WaitFor([&] {
        login = ui::FindWindow({.className = ui::kDialogWindowClass, .title = std::nullopt, .pid = target.processId()});
        return login.has_value();
    }));
    EXPECT_TRUE(ui::CloseWindow(*login).answered());
    ASSERT_TRUE(Exited(target));
    EXPECT_TRUE(watcher.itemService().isEmpty());
    EXPECT_TRUE(KestrumRuns().isEmpty());
}

// No settings at sign-in (a reset ~/.config, a home restored without it) while a key store is there: the
// password dialog asks for a new password, and the store is left as it was, asked and cancelled.
TEST_F(TargetProgramTest, SignInWithoutSettingsKeepsTheKeyStore) {
    const std::filesystem::path data = user.dataHome() / "Kestrum";
    std::filesystem::create_directories(data);
    const std::string store(800, '\x3c');
    std::ofstream(data / "kestrum.gid", std::ios::binary) << store;
    std::ofstream(data / "kestrum.gid~", std::ios::binary) << "an older store";
    QProcess& target = Start();
    std::optional<ui::WindowRef> dialog;
    ASSERT_TRUE(WaitFor([&] {
        dialog = ui::FindWindow(
            {.className = ui::kDialogWindowClass, .title = ui::LoadString(483, 1033), .pid = target.processId()});
        return dialog.has_value();
    }));
    const auto bytes = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(data / "kestrum.gid"), store);
    EXPECT_TRUE(ui::CloseWindow(*dialog).answered());
    ASSERT_TRUE(Exited(target));
    EXPECT_EQ(bytes(data / "kestrum.gid"), store);
    EXPECT_EQ(bytes(data / "kestrum.gid~"), "an older store");
}

} // namespace
} // namespace kestrum::test
