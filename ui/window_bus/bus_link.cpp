/*
 * Connects this process's windows to the session bus. It exports scriptable slots under a service
 * name derived from the process id, listens for broadcast signals from other processes and hands
 * them to LocalWindows, and sends broadcasts of its own. Each exported slot first runs
 * CallerIsKestrumProcess. Without a bus, connected_ stays false and every call does nothing or
 * fails.
 */
#include "ui/window_bus/bus_link.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace kestrum::ui {

namespace {

constexpr int kFlushTimeoutMs = 2000;

QDBusConnection SessionBusIfNamed() {
    // No address, no bus: never let the bus library start a daemon of its own.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        // A connection built from an empty name is not connected, so the constructor stops before
        // registering anything.
        return QDBusConnection(QString());
    }
    return QDBusConnection::sessionBus();
}

} // namespace

BusLink::BusLink(LocalWindows& windows, QObject* parent)
    : QObject(parent), windows_(windows), connection_(SessionBusIfNamed()), trust_(connection_) {
    // When this is false, nothing is registered, and the destructor and SendBroadcast return at
    // once.
    connected_ = connection_.isConnected();
    if (!connected_) {
        return;
    }
    wire::RegisterTypes();
    // Both results are kept so that the destructor undoes only the registrations that succeeded.
    objectRegistered_ = connection_.registerObject(wire::kObjectPath, this, QDBusConnection::ExportScriptableSlots);
    serviceRegistered_ = connection_.registerService(wire::ServiceName(QCoreApplication::applicationPid()));
    // The empty service name matches the signal from any sender; the sender is filtered in
    // OnBroadcast.
    connection_.connect(QString(), wire::kObjectPath, wire::kInterface, wire::kBroadcastSignal, this,
                        SLOT(OnBroadcast(uint, uint, qlonglong, QDBusMessage)));
}

BusLink::~BusLink() {
    if (!connected_) {
        return;
    }
    // Teardown runs in reverse order of setup: the signal match, then the service name, then the
    // object.
    connection_.disconnect(QString(), wire::kObjectPath, wire::kInterface, wire::kBroadcastSignal, this,
                           SLOT(OnBroadcast(uint, uint, qlonglong, QDBusMessage)));
    if (serviceRegistered_) {
        connection_.unregisterService(wire::ServiceName(QCoreApplication::applicationPid()));
    }
    if (objectRegistered_) {
        connection_.unregisterObject(wire::kObjectPath);
    }
}

bool BusLink::SendBroadcast(quint32 message, quint32 code, qint64 lParam) {
    if (!connected_) {
        return false;
    }
    QDBusMessage signal = QDBusMessage::createSignal(wire::kObjectPath, wire::kInterface, wire::kBroadcastSignal);
    // The argument types match OnBroadcast's signature of uint, uint and qlonglong.
    signal << message << code << static_cast<qlonglong>(lParam);
    if (!connection_.send(signal)) {
        return false;
    }
    // The bus handles one connection's messages in order: once it has answered this call it holds the signal.
    const QDBusMessage flush =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    // Returns true only if the reply to GetId arrives within 2000 ms. An error or a timeout
    // returns false even though the signal has already gone out.
    return connection_.call(flush, QDBus::Block, kFlushTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

QList<wire::WindowRecord> BusLink::Windows() {
    if (!CallerIsKestrumProcess()) {
        // A refused caller gets an empty list, the same answer as when there are no windows.
        return {};
    }
    const auto records = windows_.Records();
    return QList<wire::WindowRecord>(records.begin(), records.end());
}

int BusLink::Send(qulonglong id, uint message, uint code, qlonglong lParam, qlonglong& answer) {
    // The answer is cleared first, so a refused call reports 0.
    answer = 0;
    if (!CallerIsKestrumProcess()) {
        return static_cast<int>(SendStatus::kRefused);
    }
    qint64 result = 0;
    // The status enum travels over the bus as a plain int.
    const SendStatus status = windows_.Deliver(id, message, code, lParam, result);
    answer = result;
    return static_cast<int>(status);
}

int BusLink::Close(qulonglong id) {
    if (!CallerIsKestrumProcess()) {
        return static_cast<int>(SendStatus::kRefused);
    }
    return static_cast<int>(windows_.Close(id));
}

int BusLink::BringToFront(qulonglong id) {
    if (!CallerIsKestrumProcess()) {
        return static_cast<int>(SendStatus::kRefused);
    }
    return static_cast<int>(windows_.BringToFront(id));
}

void BusLink::OnBroadcast(uint message, uint code, qlonglong lParam, const QDBusMessage& signal) {
    // This process's own posts were queued to its windows when they were made.
    if (signal.service() == connection_.baseService() || !trust_.Trusts(signal.service())) {
        return;
    }
    windows_.Arrive(message, code, lParam);
}

} // namespace kestrum::ui
