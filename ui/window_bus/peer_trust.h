// Which connections on the session bus are processes of ours, run by this user. Only what the bus daemon
// vouches for decides: the user and process it recorded for the connection, and which connection owns the
// name "org.kestrum.Windows.p<pid>" of that process. A process's file and name are not asked: an undumpable
// peer hides its file from a user who is not root, and any program can take a name. The other users of the
// machine are what this guards against; a program of the same user is not.
#pragma once

#include <QDBusConnection>
#include <QSet>
#include <QString>
#include <optional>

class QDBusConnectionInterface;

namespace kestrum::ui {

// The process a connection speaks for when it is this user's and owns its own process's window-bus name.
[[nodiscard]] std::optional<qint64> TrustedPeerPid(QDBusConnectionInterface& bus, const QString& uniqueName);

// The same answer for the senders of calls and broadcasts; a yes is kept per unique name, which a bus never
// gives out twice.
class PeerTrust {
public:
    explicit PeerTrust(QDBusConnection connection);

    bool Trusts(const QString& uniqueName);

private:
    QDBusConnection connection_;
    QSet<QString> trusted_;
};

} // namespace kestrum::ui
