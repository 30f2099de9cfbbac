// Which connections on the session bus are processes of ours, run by this user. The bus's own record of each
// connection decides (its user and process), not a name the connection took; the answer is kept per unique
// name, which a bus never gives out twice.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QString>

#include "ui/window_bus/peer_program.h"

namespace kestrum::ui {

class PeerTrust {
public:
    explicit PeerTrust(QDBusConnection connection);

    // Same user, the connection owns "org.kestrum.Windows.p<pid>" of its own process, and that process runs
    // one of our programs.
    bool Trusts(const QString& uniqueName);

private:
    QDBusConnection connection_;
    OwnPlaces own_;
    QHash<QString, bool> answers_;
};

} // namespace kestrum::ui
