/*
 * Gives the program one way to reach windows, its own and those of its other processes. A single
 * WindowBus per process, made on first use on the application's thread, holds the local registry
 * and the bus link. Each public call sends a reference whose pid is this process's straight to
 * LocalWindows, and any other to a blocking D-Bus call to the owner connection stored in the
 * reference. Remote replies and local results both come back as a SendStatus with an answer that
 * is zero unless the status is kAnswered.
 */
#include "ui/window_bus/window_bus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDialog>
#include <QPointer>
#include <QThread>
#include <QVariant>

#include "ui/window_bus/bus_link.h"
#include "ui/window_bus/local_windows.h"
#include "ui/window_bus/peer_directory.h"

namespace kestrum::ui {

namespace {

// The bus of this process; a child of the application object, so it ends with it.
class WindowBus : public QObject {
public:
    // windows is declared before link, so the registry exists when link takes a reference to it
    // and is destroyed after it; both are members and so get no parent.
    explicit WindowBus(QObject* parent) : QObject(parent), windows(nullptr), link(windows, nullptr) {}

    LocalWindows windows;
    BusLink link;
};

// Returns null off the application's thread or without an application, so every public call then
// does nothing or fails. The QPointer lets a bus deleted along with its application be made again.
WindowBus* Bus() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) {
        return nullptr;
    }
    static QPointer<WindowBus> bus;
    if (bus.isNull()) {
        bus = new WindowBus(app);
    }
    return bus.data();
}

// Only the pid decides: a reference to this process is served locally, whatever its service says.
bool IsLocal(const WindowRef& window) {
    return window.pid == QCoreApplication::applicationPid();
}

// An unset field matches anything; a set field must match exactly.
bool Matches(const WindowQuery& query, const QString& className, const QString& title) {
    return (!query.className || *query.className == className) && (!query.title || *query.title == title);
}

// No reply in time maps to kTimeout. A service, owner or object that is gone maps to kNoWindow,
// since the window's process has left. Every other error is kFailed.
SendStatus StatusOfError(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout")) {
        return SendStatus::kTimeout;
    }
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject")) {
        return SendStatus::kNoWindow;
    }
    return SendStatus::kFailed;
}

// One request to a window of another process; the reply is (status) or (status, answer).
SendResult CallPeer(WindowBus& bus, const WindowRef& window, const char* method, const QVariantList& arguments,
                    int timeoutMs) {
    if (!bus.link.connected() || window.service.isEmpty()) {
        return {SendStatus::kNoBus, 0};
    }
    QDBusMessage call = QDBusMessage::createMethodCall(window.service, wire::kObjectPath, wire::kInterface,
                                                       QString::fromLatin1(method));
    call.setArguments(arguments);
    QDBusConnection connection = bus.link.connection();
    // QDBus::Block waits without running the event loop, so no handler of this process runs during
    // the call; a timeout of zero or less takes the default.
    const QDBusMessage reply = connection.call(call, QDBus::Block, timeoutMs > 0 ? timeoutMs : kDefaultSendTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return {StatusOfError(reply), 0};
    }
    const QVariantList values = reply.arguments();
    bool ok = !values.isEmpty();
    const int status = ok ? values[0].toInt(&ok) : 0;
    // A reply must start with a status inside the enum's range; anything else, including an empty
    // reply, is kFailed.
    if (!ok || status < static_cast<int>(SendStatus::kAnswered) || status > static_cast<int>(SendStatus::kFailed)) {
        return {SendStatus::kFailed, 0};
    }
    const qint64 answer = values.size() > 1 ? values[1].toLongLong() : 0;
    // An answer counts only with kAnswered; with any other status it is reported as zero.
    return {static_cast<SendStatus>(status), static_cast<SendStatus>(status) == SendStatus::kAnswered ? answer : 0};
}

SendResult LocalResult(SendStatus status, qint64 answer = 0) {
    return {status, status == SendStatus::kAnswered ? answer : 0};
}

} // namespace

// Creating the bus early registers the windows already shown and lets the filter catch every one
// shown after.
void StartWindowBus() {
    Bus();
}

bool WindowBusConnected() {
    WindowBus* bus = Bus();
    return bus != nullptr && bus->link.connected();
}

void SetWindowClass(QWidget* window, const QString& className) {
    window->setProperty(kWindowClassProperty, className);
    if (WindowBus* bus = Bus()) {
        bus->windows.Register(window);
    }
}

// An explicit class wins; otherwise every dialog shares the dialog class, and any other window is
// named by its Qt class.
QString WindowClass(const QWidget* window) {
    const QVariant className = window->property(kWindowClassProperty);
    if (className.isValid()) {
        return className.toString();
    }
    if (qobject_cast<const QDialog*>(window) != nullptr) {
        return kDialogWindowClass;
    }
    return QString::fromLatin1(window->metaObject()->className());
}

void SetWindowMessageHandler(QWidget* window, MessageHandler handler) {
    SetWindowMessageHandler(window, KestrumMessage(), std::move(handler));
}

void SetWindowMessageHandler(QWidget* window, quint32 message, MessageHandler handler) {
    if (WindowBus* bus = Bus()) {
        bus->windows.SetHandler(window, message, std::move(handler));
    }
}

void SetBringToFrontHandler(QWidget* window, std::function<void()> handler) {
    if (WindowBus* bus = Bus()) {
        bus->windows.SetBringToFrontHandler(window, std::move(handler));
    }
}

std::vector<WindowInfo> FindWindows(const WindowQuery& query) {
    std::vector<WindowInfo> found;
    WindowBus* bus = Bus();
    if (bus == nullptr) {
        return found;
    }
    const qint64 ownPid = QCoreApplication::applicationPid();
    // Empty when not on the bus, so local references then carry no service.
    const QString ownService = bus->link.connected() ? bus->link.connection().baseService() : QString();
    // Local windows come first, so FindWindow prefers them, and other processes follow in pid
    // order. A query for this pid never asks the bus.
    if (!query.pid || *query.pid == ownPid) {
        for (const wire::WindowRecord& record : bus->windows.Records()) {
            if (Matches(query, record.className, record.title)) {
                found.push_back({{ownPid, ownService, record.id}, record.className, record.title, record.visible});
            }
        }
    }
    if (bus->link.connected() && (!query.pid || *query.pid != ownPid)) {
        QDBusConnection connection = bus->link.connection();
        for (const PeerWindow& peer : ListPeerWindows(connection, query.pid)) {
            const wire::WindowRecord& record = peer.record;
            if (Matches(query, record.className, record.title)) {
                found.push_back({{record.pid, peer.owner, record.id}, record.className, record.title, record.visible});
            }
        }
    }
    return found;
}

std::optional<WindowRef> FindWindow(const WindowQuery& query) {
    const std::vector<WindowInfo> found = FindWindows(query);
    if (found.empty()) {
        return std::nullopt;
    }
    return found.front().ref;
}

bool IsWindowVisible(const WindowRef& window) {
    WindowBus* bus = Bus();
    if (bus == nullptr) {
        return false;
    }
    if (IsLocal(window)) {
        return bus->windows.IsVisible(window.id);
    }
    if (!bus->link.connected() || window.service.isEmpty()) {
        return false;
    }
    QDBusConnection connection = bus->link.connection();
    // A remote window is checked by listing its process's windows and looking for its id; a silent
    // process or a missing id counts as not visible.
    const auto records = ListWindowsOf(connection, window.service);
    if (!records) {
        return false;
    }
    for (const wire::WindowRecord& record : *records) {
        if (record.id == window.id) {
            return record.visible;
        }
    }
    return false;
}

SendResult SendWindowMessage(const WindowRef& window, quint32 message, quint32 code, qint64 lParam, int timeoutMs) {
    WindowBus* bus = Bus();
    if (bus == nullptr) {
        return {SendStatus::kFailed, 0};
    }
    // A local send runs the handler at once on the caller's stack, not through the queue.
    if (IsLocal(window)) {
        qint64 answer = 0;
        const SendStatus status = bus->windows.Deliver(window.id, message, code, lParam, answer);
        return LocalResult(status, answer);
    }
    return CallPeer(*bus, window, "Send",
                    {QVariant::fromValue(static_cast<qulonglong>(window.id)), QVariant::fromValue(uint{message}),
                     QVariant::fromValue(uint{code}), QVariant::fromValue(static_cast<qlonglong>(lParam))},
                    timeoutMs);
}

bool BroadcastWindowMessage(quint32 message, quint32 code, qint64 lParam) {
    WindowBus* bus = Bus();
    // Message 0 is refused.
    if (bus == nullptr || message == 0) {
        return false;
    }
    // The local copy is queued before the broadcast goes out; without a bus, posting locally alone
    // counts as success.
    bus->windows.Post(message, code, lParam);
    return !bus->link.connected() || bus->link.SendBroadcast(message, code, lParam);
}

SendResult CloseWindow(const WindowRef& window, int timeoutMs) {
    WindowBus* bus = Bus();
    if (bus == nullptr) {
        return {SendStatus::kFailed, 0};
    }
    if (IsLocal(window)) {
        return LocalResult(bus->windows.Close(window.id));
    }
    return CallPeer(*bus, window, "Close", {QVariant::fromValue(static_cast<qulonglong>(window.id))}, timeoutMs);
}

SendResult BringWindowToFront(const WindowRef& window, int timeoutMs) {
    WindowBus* bus = Bus();
    if (bus == nullptr) {
        return {SendStatus::kFailed, 0};
    }
    if (IsLocal(window)) {
        return LocalResult(bus->windows.BringToFront(window.id));
    }
    return CallPeer(*bus, window, "BringToFront", {QVariant::fromValue(static_cast<qulonglong>(window.id))}, timeoutMs);
}

} // namespace kestrum::ui
