// What Kestrum's processes say to each other on the session bus: the service and object names, the window
// record and its marshalling.
#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

namespace kestrum::ui::wire {

inline constexpr char kObjectPath[] = "/org/kestrum/Windows";
inline constexpr char kInterface[] = "org.kestrum.Windows";
inline constexpr char kBroadcastSignal[] = "Message";

// One top-level window as a process lists it.
struct WindowRecord {
    quint64 id = 0;
    QString className;
    QString title;
    bool visible = false;
    qint64 pid = 0;
};

QDBusArgument& operator<<(QDBusArgument& out, const WindowRecord& record);
const QDBusArgument& operator>>(const QDBusArgument& in, WindowRecord& record);

// "org.kestrum.Windows.p<pid>".
QString ServiceName(qint64 pid);
// The pid of a service name of that form, written as ServiceName writes it; nothing for any other name.
std::optional<qint64> PidOfServiceName(const QString& name);

// Makes the record types known to QtDBus; once per process, before the first call.
void RegisterTypes();

} // namespace kestrum::ui::wire

Q_DECLARE_METATYPE(kestrum::ui::wire::WindowRecord)
