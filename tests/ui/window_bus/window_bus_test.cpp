// The window bus between processes: broadcasts in order (also into modal loops), sends with and without an
// answer, finding windows by class and title, close and front requests, impostors, and a process without a bus.
#include "ui/window_bus/window_bus.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDialog>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/named_mutex.h"
#include "tests/support/fresh_user.h"
#include "tests/ui/window_bus/peer_process.h"

namespace kestrum::ui {
namespace {

using test::PeerProcess;

// Turns a code name into the number a message carries; the peer logs that raw number, which is why
// a broadcast of Code(KestrumMsgCode::QuitTarget) is later read back as 4 from its log.
constexpr quint32 Code(KestrumMsgCode code) {
    return static_cast<quint32>(code);
}

// Three distinct codes sent one after another; comparing a window's received list against this
// catches both a lost message and two that swapped places.
const QList<quint32> kOneTwoThree{1, 2, 3};

// A shown dialog of this process that notes every "KestrumMsg" code it gets.
struct OwnWindow {
    // The handler captures this, so every code lands in this object's codes list and is answered
    // with 0; showing the dialog makes it one of the windows the broadcast tests expect to reach.
    explicit OwnWindow(const QString& title) {
        dialog.setWindowTitle(title);
        SetWindowMessageHandler(&dialog, [this](quint32 code, qint64) -> qint64 {
            codes.append(code);
            return 0;
        });
        dialog.show();
    }

    QDialog dialog;
    QList<quint32> codes;
};

// Finds this process's own window through the bus by its title and pid, the same way another
// process would, so titles must be unique among the test process's live windows. A failed lookup
// gives an empty WindowRef instead of throwing from value(), so the test goes on to its own
// checks.
WindowRef OwnRef(QWidget& window) {
    const auto found = FindWindow({.title = window.windowTitle(), .pid = QCoreApplication::applicationPid()});
    return found.value_or(WindowRef{});
}

// Every test here needs this process on the window bus, which the private session bus of the test
// environment provides; without it the test stops at once.
class WindowBusTest : public test::FreshUserTest {
protected:
    void SetUp() override { ASSERT_TRUE(WindowBusConnected()); }

    // Each peer logs to its own file under the fresh user's root, named from a running count
    // (peer1.log, peer2.log, ...), so two peers in one test never share a log. Readiness is only
    // an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value;
    // the caller still gets the peer and fails on its own checks.
    std::unique_ptr<PeerProcess>
    StartPeer(const QStringList& args,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        const auto log = user.root() / ("peer" + std::to_string(++peerCount_) + ".log");
        auto peer = std::make_unique<PeerProcess>(log, args, environment);
        EXPECT_TRUE(peer->WaitReady()) << "the peer did not start";
        return peer;
    }

private:
    int peerCount_ = 0;
};

// The number given to a name lies in 0xC000 to 0xFFFF and ignores the case of the name, so all
// three spellings map to one number; a name one letter off gets another number, and the empty name
// gets 0, outside that range.
TEST(RegisterWindowMessageTest, OneNumberForANameWhateverItsCase) {
    const quint32 number = KestrumMessage();
    EXPECT_GE(number, 0xC000u);
    EXPECT_LE(number, 0xFFFFu);
    for (const std::u16string_view name : {u"KestrumMsg", u"kestrummsg", u"KESTRUMMSG"}) {
        EXPECT_EQ(RegisterWindowMessage(name), number);
    }
    EXPECT_NE(RegisterWindowMessage(u"KestrumMsh"), number);
    EXPECT_EQ(RegisterWindowMessage(u""), 0u);
}

// Two own windows and a peer with one shown and one hidden window: the hidden one is never shown,
// yet it must still receive every broadcast, in the same order as the others.
TEST_F(WindowBusTest, BroadcastReachesEveryWindowOfEveryProcessInOrder) {
    OwnWindow first(QStringLiteral("Own first"));
    OwnWindow second(QStringLiteral("Own second"));
    auto peer = StartPeer({"--window", "Peer shown", "--window", "Peer hidden", "--hidden"});

    for (const quint32 code : kOneTwoThree) {
        ASSERT_TRUE(BroadcastWindowMessage(KestrumMessage(), code));
    }
    // Posted, never delivered from inside the call.
    EXPECT_TRUE(first.codes.isEmpty());

    // The counts are awaited for all four windows first, so a slow peer shows up as a timeout here
    // while the equality checks below judge only the order.
    EXPECT_TRUE(PeerProcess::WaitUntil([&] {
        return first.codes.size() == 3 && second.codes.size() == 3 && peer->Codes("Peer shown").size() == 3 &&
               peer->Codes("Peer hidden").size() == 3;
    }));
    EXPECT_EQ(first.codes, kOneTwoThree);
    EXPECT_EQ(second.codes, kOneTwoThree);
    EXPECT_EQ(peer->Codes("Peer shown"), kOneTwoThree);
    EXPECT_EQ(peer->Codes("Peer hidden"), kOneTwoThree);
    // The other process knows the message by the same number.
    EXPECT_EQ(peer->Lines("registered").value(0).value(1).toUInt(), KestrumMessage());
}

// The peer runs its only window with exec(), and this process runs a modal loop of its own, so
// both ends receive the broadcasts from inside a nested modal loop.
TEST_F(WindowBusTest, BroadcastReachesWindowsWhileModalDialogsRun) {
    auto peer = StartPeer({"--window", "Peer modal", "--modal"});
    QDialog watcher;
    watcher.show();
    QDialog modal;
    QList<quint32> codes;
    QList<bool> modalOpen;
    // The watcher notes with each code whether the modal dialog was still open; after the third
    // code it queues reject(), so exec() returns once the handler is done.
    SetWindowMessageHandler(&watcher, [&](quint32 code, qint64) -> qint64 {
        codes.append(code);
        modalOpen.append(modal.isVisible());
        if (codes.size() == 3) {
            QTimer::singleShot(0, &modal, &QDialog::reject);
        }
        return 0;
    });

    // Queued with the modal dialog as context, so the broadcasts are only sent after exec() has
    // started its loop and every message has to be delivered inside it.
    QTimer::singleShot(0, &modal, [] {
        for (const quint32 code : kOneTwoThree) {
            BroadcastWindowMessage(KestrumMessage(), code);
        }
    });
    // Never hangs the test when nothing arrives.
    QTimer::singleShot(PeerProcess::kWaitMs, &modal, &QDialog::reject);
    modal.exec();

    EXPECT_EQ(codes, kOneTwoThree);
    // Three true values show each message arrived while the modal loop ran, not after it ended.
    EXPECT_EQ(modalOpen, QList<bool>({true, true, true}));
    EXPECT_TRUE(PeerProcess::WaitUntil([&] { return peer->Codes("Peer modal").size() == 3; }));
    EXPECT_EQ(peer->Codes("Peer modal"), kOneTwoThree);
}

// A handler that runs a nested loop must not let later messages overtake earlier ones at another window.
TEST_F(WindowBusTest, NestedLoopInAHandlerKeepsEachWindowsOrder) {
    // first blocks in a nested event loop on code 1 for at most kWaitMs; only second receiving
    // code 3 ends that loop early, so the test finishes quickly only if messages for second keep
    // flowing while first's handler has not yet returned.
    QDialog first;
    QDialog second;
    first.show();
    second.show();
    QList<quint32> firstCodes;
    QList<quint32> secondCodes;
    QEventLoop* nested = nullptr;
    bool nestedEndedByMessage = false;
    SetWindowMessageHandler(&first, [&](quint32 code, qint64) -> qint64 {
        firstCodes.append(code);
        if (code == 1) {
            QEventLoop loop;
            nested = &loop;
            QTimer::singleShot(PeerProcess::kWaitMs, &loop, &QEventLoop::quit);
            loop.exec();
            nested = nullptr;
        }
        return 0;
    });
    SetWindowMessageHandler(&second, [&](quint32 code, qint64) -> qint64 {
        secondCodes.append(code);
        // nested is non-null only while first's handler is inside its loop, so a 3 arriving after
        // that loop ended sets no flag.
        if (code == 3 && nested != nullptr) {
            nestedEndedByMessage = true;
            nested->quit();
        }
        return 0;
    });

    // Once the bus has settled, no stray event wakes the nested loop up: only the queue itself can.
    BroadcastWindowMessage(KestrumMessage(), 0);
    // Code 0 reaches both windows but starts no nested loop, since only code 1 does; both lists
    // are then cleared so the checks below see only 1, 2 and 3.
    ASSERT_TRUE(PeerProcess::WaitUntil([&] { return secondCodes == QList<quint32>({0}); }));
    firstCodes.clear();
    secondCodes.clear();

    for (const quint32 code : kOneTwoThree) {
        BroadcastWindowMessage(KestrumMessage(), code);
    }
    // Also waits for nested to be reset, that is for first's handler to have returned from code 1,
    // before first's list is compared.
    EXPECT_TRUE(PeerProcess::WaitUntil([&] { return secondCodes.size() == 3 && nested == nullptr; }));
    // The later messages reached the windows while the nested loop ran.
    EXPECT_TRUE(nestedEndedByMessage);
    EXPECT_EQ(firstCodes, kOneTwoThree);
    EXPECT_EQ(secondCodes, kOneTwoThree);
}

// One send scenario: name becomes the test's name suffix, windowArgs follow the peer's --window
// and --class options, and status and value are what SendWindowMessage must return within
// timeoutMs.
struct SendCase {
    const char* name;
    QStringList windowArgs;
    int timeoutMs;
    SendStatus status;
    std::optional<qint64> value;
};

// gtest prints a parameter through PrintTo when a case fails; printing the name avoids a raw byte
// dump of the struct.
void PrintTo(const SendCase& c, std::ostream* out) {
    *out << c.name;
}

class SendToPeerTest : public WindowBusTest, public ::testing::WithParamInterface<SendCase> {};

// The target is looked up by class and limited to the peer's pid, so no window of this process or
// of another peer can be picked.
TEST_P(SendToPeerTest, AnswerOrNoAnswer) {
    const SendCase& param = GetParam();
    auto peer = StartPeer(QStringList{"--window", "Target", "--class", kTargetWindowClass} + param.windowArgs);
    const auto target = FindWindow({.className = kTargetWindowClass, .pid = peer->pid()});
    ASSERT_TRUE(target);

    const SendResult result =
        SendWindowMessage(*target, KestrumMessage(), Code(KestrumMsgCode::QueryHeldPassword), 0, param.timeoutMs);
    EXPECT_EQ(result.status, param.status);
    EXPECT_EQ(result.value(), param.value);
}

// TooSlow: the peer sleeps 20000 ms before answering while the send waits only 300 ms, giving
// kTimeout and no value; NoHandler: --answer none installs no handler, which gives kNoHandler
// rather than a timeout.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendToPeerTest,
    ::testing::Values(SendCase{"AnswersZero", {"--answer", "0"}, 5000, SendStatus::kAnswered, 0},
                      SendCase{"AnswersOne", {"--answer", "1"}, 5000, SendStatus::kAnswered, 1},
                      SendCase{"NoHandler", {"--answer", "none"}, 5000, SendStatus::kNoHandler, std::nullopt},
                      SendCase{"TooSlow", {"--delay", "20000"}, 300, SendStatus::kTimeout, std::nullopt}),
    [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

// A send to a window of this process runs its handler and returns its answer; without a handler
// there is no value. Each case's dialog is destroyed at the end of its iteration, before the next
// one with the same title is made.
TEST_F(WindowBusTest, SendToOwnWindowRunsItsHandler) {
    struct Case {
        std::optional<qint64> handlerAnswer;
        SendStatus status;
    };
    for (const Case& c :
         {Case{0, SendStatus::kAnswered}, Case{1, SendStatus::kAnswered}, Case{std::nullopt, SendStatus::kNoHandler}}) {
        QDialog window;
        window.setWindowTitle(QStringLiteral("Own target"));
        window.show();
        if (c.handlerAnswer) {
            SetWindowMessageHandler(&window, [answer = *c.handlerAnswer](quint32, qint64) { return answer; });
        }
        const SendResult result = SendWindowMessage(OwnRef(window), KestrumMessage(), 7);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.value(), c.handlerAnswer);
    }
}

// The peer holds a mutex, shows a dialog with no class set and keeps a hidden window of the target
// class; this process adds a shown window of its own class. By the peer's log format, the 0 logged
// for the mutex means it created it.
TEST_F(WindowBusTest, FindsWindowsByClassAndTitleAcrossProcesses) {
    auto peer = StartPeer({"--mutex", "Kestrum730", "--window", "Edit Group(s)", "--window", "Hidden target", "--class",
                           kTargetWindowClass, "--hidden"});
    QDialog own;
    own.setWindowTitle(QStringLiteral("Own window"));
    SetWindowClass(&own, QStringLiteral("OwnClass"));
    own.show();
    // The peer holds the mutexes it was given.
    EXPECT_EQ(peer->Lines("mutex").value(0), QStringList({"mutex", "Kestrum730", "0"}));
    // Checked from this process, which never opened the mutex, so the hold seen is the peer's.
    EXPECT_TRUE(platform::NamedMutex::IsHeldElsewhere(u"Kestrum730"));

    const qint64 ownPid = QCoreApplication::applicationPid();
    enum class Where { None, Peer, Own };
    enum class Limit { Any, PeerPid, OwnPid };
    struct Case {
        const char* label;
        std::optional<QString> className;
        std::optional<QString> title;
        Limit limit;
        Where where;
        bool visible;
    };
    // A window with no class set is found under kDialogWindowClass; a title must match exactly, so
    // "Edit Group" finds nothing; a hidden window is found but reported as not visible; a pid
    // limit keeps results to that one process.
    const Case cases[] = {
        {"title", std::nullopt, "Edit Group(s)", Limit::Any, Where::Peer, true},
        {"title is exact", std::nullopt, "Edit Group", Limit::Any, Where::None, false},
        {"dialog class and title", kDialogWindowClass, "Edit Group(s)", Limit::Any, Where::Peer, true},
        {"other class, same title", kTargetWindowClass, "Edit Group(s)", Limit::Any, Where::None, false},
        {"hidden window by class", kTargetWindowClass, std::nullopt, Limit::Any, Where::Peer, false},
        {"limited to the peer", std::nullopt, "Edit Group(s)", Limit::PeerPid, Where::Peer, true},
        {"limited to this process", std::nullopt, "Edit Group(s)", Limit::OwnPid, Where::None, false},
        {"own window", "OwnClass", "Own window", Limit::Any, Where::Own, true},
        {"own class limited to the peer", "OwnClass", std::nullopt, Limit::PeerPid, Where::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // No pid means any process; otherwise the search is limited to the peer or to this
        // process.
        std::optional<qint64> pid;
        if (c.limit != Limit::Any) {
            pid = c.limit == Limit::PeerPid ? peer->pid() : ownPid;
        }
        const auto found = FindWindow({.className = c.className, .title = c.title, .pid = pid});
        // The ASSERT ends the test at the first case whose presence is wrong, so found is only
        // read below when it matched; SCOPED_TRACE names that case.
        ASSERT_EQ(found.has_value(), c.where != Where::None);
        if (found) {
            EXPECT_EQ(found->pid, c.where == Where::Peer ? peer->pid() : ownPid);
            EXPECT_EQ(IsWindowVisible(*found), c.visible);
        }
    }
}

// With --pose 1 the peer also owns the bus name that would belong to process 1; its window is
// still reported with the peer's own pid, and a search for pid 1 finds nothing.
TEST_F(WindowBusTest, ImpostorsAreNotTrusted) {
    // The peer also holds the bus name of process 1.
    auto peer = StartPeer({"--window", "Real", "--pose", "1"});
    const auto real = FindWindows({.title = QStringLiteral("Real")});
    ASSERT_EQ(real.size(), 1u);
    EXPECT_EQ(real[0].ref.pid, peer->pid());
    EXPECT_TRUE(FindWindows({.pid = 1}).empty());

    // A client that is not one of our processes asks the peer to close its window.
    {
        // A named connection gets its own unique bus name, so the Close call comes from a client
        // other than the peer's or this process's own connection.
        QDBusConnection stray = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stray"));
        ASSERT_TRUE(stray.isConnected());
        QDBusMessage close =
            QDBusMessage::createMethodCall(real[0].ref.service, "/org/kestrum/Windows", "org.kestrum.Windows", "Close");
        close << static_cast<qulonglong>(real[0].ref.id);
        // The call itself gets a normal reply; the refusal is carried as the status value in its
        // first argument.
        const QDBusMessage reply = stray.call(close, QDBus::Block, 5000);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(reply.arguments().value(0).toInt(), static_cast<int>(SendStatus::kRefused));
    }
    // Dropped after the block, so the stray object no longer exists when its named connection is
    // removed.
    QDBusConnection::disconnectFromBus(QStringLiteral("stray"));
    // The window stays shown and the peer logged no result line, so its dialog was never finished.
    EXPECT_TRUE(IsWindowVisible(real[0].ref));
    EXPECT_TRUE(peer->Lines("result").isEmpty());
}

// dbus-send is a program of the same user that holds no window-bus name of its own process: its broadcast and
// its call do nothing, while ours, posted after it, arrive.
TEST_F(WindowBusTest, AnotherProgramOfTheUserIsIgnored) {
    // The signal carries the KestrumMsg number with code 4, which the quit test below reads back
    // as the quit code; had it been obeyed the peer would have exited, which is why running() is
    // checked at the end.
    auto peer = StartPeer({"--window", "Real"});
    const auto real = FindWindow({.title = QStringLiteral("Real"), .pid = peer->pid()});
    ASSERT_TRUE(real);
    const QString message = QStringLiteral("uint32:%1").arg(KestrumMessage());
    ASSERT_EQ(QProcess::execute("dbus-send", {"--session", "--type=signal", "/org/kestrum/Windows",
                                              "org.kestrum.Windows.Message", message, "uint32:4", "int64:0"}),
              0);
    QProcess close;
    // A Close call from dbus-send, which holds no window-bus name of its own process;
    // --print-reply makes it print the returned status on standard output, where the refused value
    // is looked for.
    close.start("dbus-send", {"--session", "--print-reply", "--dest=" + real->service, "/org/kestrum/Windows",
                              "org.kestrum.Windows.Close", QStringLiteral("uint64:%1").arg(real->id)});
    ASSERT_TRUE(close.waitForFinished());
    EXPECT_TRUE(close.readAllStandardOutput().contains("int32 4")) << "the close request was not refused";

    // This broadcast of 1, sent after both, arrives; the peer's list being exactly {1} shows the
    // signal from dbus-send never reached its window.
    ASSERT_TRUE(BroadcastWindowMessage(KestrumMessage(), 1));
    ASSERT_TRUE(PeerProcess::WaitUntil([&] { return !peer->Codes("Real").isEmpty(); }));
    EXPECT_EQ(peer->Codes("Real"), QList<quint32>({1}));
    EXPECT_TRUE(peer->running());
    EXPECT_TRUE(IsWindowVisible(*real));
}

// Closing the peer's modal dialog ends exec() with result 0, and the peer then exits from its
// finished handler.
TEST_F(WindowBusTest, CloseRequestEndsADialogAsCancel) {
    auto peer = StartPeer({"--window", "Lock Settings", "--modal"});
    const auto settings = FindWindow({.title = QStringLiteral("Lock Settings"), .pid = peer->pid()});
    ASSERT_TRUE(settings);
    EXPECT_EQ(CloseWindow(*settings).status, SendStatus::kAnswered);
    EXPECT_TRUE(peer->WaitForExit());
    EXPECT_EQ(peer->Lines("result"), QList<QStringList>({{"result", "Lock Settings", "0"}}));

    QDialog own;
    own.setWindowTitle(QStringLiteral("Own dialog"));
    own.show();
    // Accepted is set first, so reading Rejected afterwards shows the close request set the result
    // rather than leaving it as it was.
    own.setResult(QDialog::Accepted);
    EXPECT_EQ(CloseWindow(OwnRef(own)).status, SendStatus::kAnswered);
    EXPECT_FALSE(own.isVisible());
    EXPECT_EQ(own.result(), QDialog::Rejected);
}

// The peer's window is found by title alone, since no window of this process has that title yet.
TEST_F(WindowBusTest, BringToFrontReachesTheWindow) {
    auto peer = StartPeer({"--window", "Front"});
    const auto front = FindWindow({.title = QStringLiteral("Front")});
    ASSERT_TRUE(front);
    EXPECT_EQ(BringWindowToFront(*front).status, SendStatus::kAnswered);

    QDialog first;
    QDialog second;
    first.setWindowTitle(QStringLiteral("Own first"));
    second.setWindowTitle(QStringLiteral("Own second"));
    first.show();
    second.show();
    // second was shown last, and first has to become the active window; activation is awaited
    // rather than checked at once.
    EXPECT_EQ(BringWindowToFront(OwnRef(first)).status, SendStatus::kAnswered);
    EXPECT_TRUE(PeerProcess::WaitUntil([&] { return QApplication::activeWindow() == &first; }));
}

// The reference to the peer's window is kept across the peer's exit: once the process is gone, a
// send, a close and a visibility check on it all report no window, and a search by class finds
// nothing, which relies on no window of this process having that class.
TEST_F(WindowBusTest, QuitCodeEndsThePeerAndLeavesNoWindowToAnswer) {
    auto peer = StartPeer({"--window", "Target", "--class", kTargetWindowClass});
    const auto target = FindWindow({.className = kTargetWindowClass});
    ASSERT_TRUE(target);
    ASSERT_TRUE(BroadcastWindowMessage(KestrumMessage(), Code(KestrumMsgCode::QuitTarget)));
    ASSERT_TRUE(peer->WaitForExit());
    EXPECT_EQ(peer->Codes("Target"), QList<quint32>({4}));

    const SendResult result = SendWindowMessage(*target, KestrumMessage(), Code(KestrumMsgCode::QueryHeldPassword));
    EXPECT_EQ(result.status, SendStatus::kNoWindow);
    EXPECT_FALSE(result.value());
    EXPECT_FALSE(IsWindowVisible(*target));
    EXPECT_EQ(CloseWindow(*target).status, SendStatus::kNoWindow);
    EXPECT_FALSE(FindWindow({.className = kTargetWindowClass}));
}

// The peer starts without DBUS_SESSION_BUS_ADDRESS, so it has no bus: its own posts of 1 and 2
// still reach its window, its searches find only its own window, and the final post of 4 makes it
// quit, which is why WaitForExit must succeed.
TEST_F(WindowBusTest, WithoutABusAProcessStillPostsToItselfAndFindsNothingElse) {
    OwnWindow own(QStringLiteral("Test window"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    auto child = StartPeer(
        {"--window", "Child", "--post", "1", "--post", "2", "--find", "Test window", "--find", "Child", "--post", "4"},
        environment);
    ASSERT_TRUE(child->WaitForExit());
    EXPECT_EQ(child->Codes("Child"), QList<quint32>({1, 2, 4}));
    EXPECT_EQ(child->Lines("found"), QList<QStringList>({{"found", "Test window", "none"},
                                                         {"found", "Child", QString::number(child->pid())}}));
    // Nothing the child broadcast reached this process's window.
    EXPECT_TRUE(own.codes.isEmpty());
}

} // namespace
} // namespace kestrum::ui
