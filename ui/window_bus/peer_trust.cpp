#include "ui/window_bus/peer_trust.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <unistd.h>

#include "ui/window_bus/window_wire.h"

namespace kestrum::ui {

PeerTrust::PeerTrust(QDBusConnection connection)
    : connection_(std::move(connection)), own_(ReadOwnPlaces(KESTRUM_BUILD_TREE)) {}

bool PeerTrust::Trusts(const QString& uniqueName) {
    const auto known = answers_.constFind(uniqueName);
    if (known != answers_.constEnd()) {
        return *known;
    }
    QDBusConnectionInterface* bus = connection_.interface();
    if (bus == nullptr) {
        return false;
    }
    const QDBusReply<uint> uid = bus->serviceUid(uniqueName);
    const QDBusReply<uint> pid = bus->servicePid(uniqueName);
    if (!uid.isValid() || !pid.isValid()) {
        // Gone, or the bus did not answer: nothing to remember.
        return false;
    }
    const QDBusReply<QString> owner = bus->serviceOwner(wire::ServiceName(pid.value()));
    if (!owner.isValid()) {
        return false;
    }
    const bool trusted = uid.value() == geteuid() && owner.value() == uniqueName &&
                         IsOurProgram(ReadPeerProgram(static_cast<pid_t>(pid.value())), own_);
    answers_.insert(uniqueName, trusted);
    return trusted;
}

} // namespace kestrum::ui
