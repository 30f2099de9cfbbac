// DesktopScreenSaver against a screen saver served on this test's private bus, asked from another
// thread as the watch asks it.
#include "app/screen_saver/screen_saver.h"

#include <QDBusConnection>
#include <QObject>
#include <future>
#include <gtest/gtest.h>

#include "tests/app/startup/startup_test_support.h"

namespace kestrum::test {
namespace {

class FakeDesktopScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    explicit FakeDesktopScreenSaver(bool active) : active_(active) {}

public slots:
    bool GetActive() { return active_; }

private:
    bool active_;
};

// Asked on a thread of its own while this thread serves the bus.
bool AskFromWatchThread() {
    auto answer = std::async(std::launch::async, [] { return app::DesktopScreenSaver().IsRunning(); });
    PeerProcess::WaitUntil([&answer] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return answer.get();
}

class DesktopScreenSaverTest : public StartupTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DesktopScreenSaverTest, AnswersWhatTheScreenSaverSays) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeDesktopScreenSaver saver(GetParam());
    ASSERT_TRUE(
        bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    EXPECT_EQ(AskFromWatchThread(), GetParam());
    bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
}

INSTANTIATE_TEST_SUITE_P(Active, DesktopScreenSaverTest, ::testing::Bool());

// A session without a bus address is never asked, even where a bus of this process would answer: asking
// would make the bus library start a daemon of its own.
TEST_F(StartupTest, NoBusAddressIsNeverAsked) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeDesktopScreenSaver saver(true);
    ASSERT_TRUE(
        bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    ASSERT_TRUE(AskFromWatchThread());
    {
        const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        EXPECT_FALSE(AskFromWatchThread());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }
    bus.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
}

TEST_F(StartupTest, NoScreenSaverOnTheBusIsNotRunning) {
    EXPECT_FALSE(AskFromWatchThread());
}

} // namespace
} // namespace kestrum::test

#include "desktop_screen_saver_test.moc"
