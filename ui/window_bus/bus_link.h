// This process on the session bus: its service "org.kestrum.Windows.p<pid>", the object through which the other
// processes list, message, close and raise its windows, and the receiver of their broadcasts.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>

#include "ui/window_bus/local_windows.h"
#include "ui/window_bus/peer_trust.h"
#include "ui/window_bus/window_wire.h"

namespace kestrum::ui {

class BusLink : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kestrum.Windows")

public:
    // Joins the session bus named by DBUS_SESSION_BUS_ADDRESS; connected() tells whether that worked.
    BusLink(LocalWindows& windows, QObject* parent);
    ~BusLink() override;

    bool connected() const { return connected_; }
    QDBusConnection connection() const { return connection_; }

    // Sends the broadcast signal and waits until the bus has it, so that a process may end right after posting.
    bool SendBroadcast(quint32 message, quint32 code, qint64 lParam);

    // What the other processes call; each answers with a SendStatus.
public slots:
    Q_SCRIPTABLE QList<kestrum::ui::wire::WindowRecord> Windows();
    Q_SCRIPTABLE int Send(qulonglong id, uint message, uint code, qlonglong lParam, qlonglong& answer);
    Q_SCRIPTABLE int Close(qulonglong id);
    Q_SCRIPTABLE int BringToFront(qulonglong id);

private slots:
    void OnBroadcast(uint message, uint code, qlonglong lParam, const QDBusMessage& signal);

private:
    bool CallerIsKestrumProcess() { return trust_.Trusts(message().service()); }

    LocalWindows& windows_;
    QDBusConnection connection_;
    bool connected_ = false;
    bool objectRegistered_ = false;
    bool serviceRegistered_ = false;
    PeerTrust trust_;
};

} // namespace kestrum::ui
