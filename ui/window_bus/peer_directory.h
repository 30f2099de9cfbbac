// The other processes of ours on the bus: services "org.kestrum.Windows.p<pid>" whose owner really is process
// <pid>, each named by its owner's connection, and the windows they list.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>
#include <vector>

#include "ui/window_bus/window_wire.h"

namespace kestrum::ui {

struct PeerWindow {
    QString owner;
    wire::WindowRecord record;
};

// The windows of every trusted process but this one (only of process `pid` when given), in the order of the
// processes' ids and then of the windows' ids. A process that does not answer in time adds nothing.
std::vector<PeerWindow> ListPeerWindows(QDBusConnection& bus, std::optional<qint64> pid);

// The windows of the process behind connection `owner`, or nothing when it does not answer.
std::optional<std::vector<wire::WindowRecord>> ListWindowsOf(QDBusConnection& bus, const QString& owner);

} // namespace kestrum::ui
