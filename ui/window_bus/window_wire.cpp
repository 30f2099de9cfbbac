/*
 * Turns a window record into a D-Bus structure of id, class name, title, visibility and pid and
 * back, and maps a process id to its service name and back. RegisterTypes has to run before QtDBus
 * streams a record or a list of them.
 */
#include "ui/window_bus/window_wire.h"

#include <QDBusMetaType>

namespace kestrum::ui::wire {

namespace {

const QString kServicePrefix = QStringLiteral("org.kestrum.Windows.p");

} // namespace

QDBusArgument& operator<<(QDBusArgument& out, const WindowRecord& record) {
    out.beginStructure();
    // The field order here has to match operator>> exactly, since a structure is read back by
    // position.
    out << static_cast<qulonglong>(record.id) << record.className << record.title << record.visible
        << static_cast<qlonglong>(record.pid);
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, WindowRecord& record) {
    // The fields are read into the D-Bus integer types they were written as, then stored in the
    // record's own types.
    qulonglong id = 0;
    qlonglong pid = 0;
    in.beginStructure();
    in >> id >> record.className >> record.title >> record.visible >> pid;
    in.endStructure();
    record.id = id;
    record.pid = pid;
    return in;
}

QString ServiceName(qint64 pid) {
    return kServicePrefix + QString::number(pid);
}

std::optional<qint64> PidOfServiceName(const QString& name) {
    if (!name.startsWith(kServicePrefix)) {
        return std::nullopt;
    }
    // toLongLong fails on any trailing text, so "p42x" is refused, and pid <= 0 refuses "p0" and
    // "p-3".
    bool ok = false;
    const qint64 pid = name.mid(kServicePrefix.size()).toLongLong(&ok);
    // Only the one spelling ServiceName makes ("p42", never "p042" or "p+42").
    if (!ok || pid <= 0 || ServiceName(pid) != name) {
        return std::nullopt;
    }
    return pid;
}

void RegisterTypes() {
    qDBusRegisterMetaType<WindowRecord>();
    qDBusRegisterMetaType<QList<WindowRecord>>();
}

} // namespace kestrum::ui::wire
