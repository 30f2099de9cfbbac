/*
 * Finds the other processes of this user that serve the window bus and collects the windows they
 * report. Candidate service names come from the bus daemon, or from one process id. Each name is
 * kept only when its owner passes TrustedPeerPid and that check gives the same pid as the name.
 * ListPeerWindows sends every Windows call first, then collects the replies in process-id order
 * and stamps each record with the verified id.
 */
#include "ui/window_bus/peer_directory.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <algorithm>

#include "ui/window_bus/peer_trust.h"

namespace kestrum::ui {

namespace {

// Time limit for each Windows call; a process that misses it counts as silent.
constexpr int kListTimeoutMs = 2000;

struct Peer {
    qint64 pid = 0;
    QString owner;
};

// A name proves nothing by itself: anyone may take "org.kestrum.Windows.p<pid>", so its owner must be this
// user's process <pid>.
std::optional<Peer> TrustedPeer(QDBusConnectionInterface* bus, const QString& service) {
    // Names without a pid in the expected form, and this process's own name, are dropped here.
    const auto pid = wire::PidOfServiceName(service);
    if (!pid || *pid == QCoreApplication::applicationPid()) {
        return std::nullopt;
    }
    const QDBusReply<QString> owner = bus->serviceOwner(service);
    // Both answers must name the same process. A name held by another connection, or an owner that
    // fails TrustedPeerPid and so yields nullopt, compares unequal and is refused.
    if (!owner.isValid() || TrustedPeerPid(*bus, owner.value()) != pid) {
        return std::nullopt;
    }
    return Peer{*pid, owner.value()};
}

std::vector<Peer> TrustedPeers(QDBusConnection& bus, std::optional<qint64> pid) {
    QDBusConnectionInterface* driver = bus.interface();
    QStringList services;
    // With a pid, only that process's name is tried; otherwise every name on the bus is tried, and
    // an error from the daemon leaves the list empty.
    if (pid) {
        services.append(wire::ServiceName(*pid));
    } else {
        const QDBusReply<QStringList> names = driver->registeredServiceNames();
        if (names.isValid()) {
            services = names.value();
        }
    }
    std::vector<Peer> peers;
    for (const QString& service : services) {
        if (auto peer = TrustedPeer(driver, service)) {
            peers.push_back(*peer);
        }
    }
    // Sorting by pid here fixes the order in which ListPeerWindows returns its windows.
    std::sort(peers.begin(), peers.end(), [](const Peer& a, const Peer& b) { return a.pid < b.pid; });
    return peers;
}

QDBusPendingCall AskWindows(QDBusConnection& bus, const QString& owner) {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(owner, wire::kObjectPath, wire::kInterface, QStringLiteral("Windows"));
    return bus.asyncCall(call, kListTimeoutMs);
}

std::optional<std::vector<wire::WindowRecord>> TakeWindows(QDBusPendingCall& call) {
    QDBusPendingReply<QList<wire::WindowRecord>> reply(call);
    // Blocks until the reply arrives or the time limit passes; a timeout, an error or a reply of
    // the wrong type gives nullopt.
    reply.waitForFinished();
    if (!reply.isValid()) {
        return std::nullopt;
    }
    const QList<wire::WindowRecord> records = reply.value();
    return std::vector<wire::WindowRecord>(records.begin(), records.end());
}

} // namespace

std::vector<PeerWindow> ListPeerWindows(QDBusConnection& bus, std::optional<qint64> pid) {
    const std::vector<Peer> peers = TrustedPeers(bus, pid);
    // Ask every process first and then wait, so that a slow one costs its time limit once, not once per process.
    std::vector<QDBusPendingCall> calls;
    for (const Peer& peer : peers) {
        calls.push_back(AskWindows(bus, peer.owner));
    }
    std::vector<PeerWindow> windows;
    for (std::size_t i = 0; i < peers.size(); ++i) {
        if (const auto records = TakeWindows(calls[i])) {
            for (wire::WindowRecord record : *records) {
                // The verified process id, not what the list says.
                record.pid = peers[i].pid;
                windows.push_back(PeerWindow{peers[i].owner, std::move(record)});
            }
        }
    }
    return windows;
}

std::optional<std::vector<wire::WindowRecord>> ListWindowsOf(QDBusConnection& bus, const QString& owner) {
    QDBusPendingCall call = AskWindows(bus, owner);
    return TakeWindows(call);
}

} // namespace kestrum::ui
