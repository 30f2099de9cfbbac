/*
 * Asks the bus daemon whether a connection belongs to this user and owns the window-bus name of
 * its own process, and caches every connection that passes.
 */
#include "ui/window_bus/peer_trust.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <unistd.h>

#include "ui/window_bus/window_wire.h"

namespace kestrum::ui {

std::optional<qint64> TrustedPeerPid(QDBusConnectionInterface& bus, const QString& uniqueName) {
    const QDBusReply<uint> uid = bus.serviceUid(uniqueName);
    const QDBusReply<uint> pid = bus.servicePid(uniqueName);
    // For example, connection :1.42, recorded with this user's id and pid 1234, passes only if it
    // also owns the service name built for pid 1234.
    if (!uid.isValid() || !pid.isValid() || uid.value() != geteuid()) {
        return std::nullopt;
    }
    const QDBusReply<QString> owner = bus.serviceOwner(wire::ServiceName(pid.value()));
    if (!owner.isValid() || owner.value() != uniqueName) {
        return std::nullopt;
    }
    return static_cast<qint64>(pid.value());
}

PeerTrust::PeerTrust(QDBusConnection connection) : connection_(std::move(connection)) {}

bool PeerTrust::Trusts(const QString& uniqueName) {
    if (trusted_.contains(uniqueName)) {
        return true;
    }
    QDBusConnectionInterface* bus = connection_.interface();
    if (bus == nullptr || !TrustedPeerPid(*bus, uniqueName)) {
        // A refusal is not kept: a process takes its name just after it joins the bus.
        return false;
    }
    trusted_.insert(uniqueName);
    return true;
}

} // namespace kestrum::ui
