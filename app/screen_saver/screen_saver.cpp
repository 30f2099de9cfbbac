#include "app/screen_saver/screen_saver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace kestrum::app {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
// Desktops differ in the object they serve the interface on; the first path is the common one.
const char* const kPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};

} // namespace

bool DesktopScreenSaver::IsRunning() {
    // Without an address the bus library would start a daemon of its own that outlives the program.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    for (const char* path : kPaths) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, QString::fromLatin1(path), kInterface,
                                                           QStringLiteral("GetActive"));
        call.setAutoStartService(false);
        const QDBusMessage reply = bus.call(call, QDBus::Block, kScreenSaverCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            const QVariantList values = reply.arguments();
            return !values.isEmpty() && values.front().typeId() == QMetaType::Bool && values.front().toBool();
        }
        // Another path is worth a try only when the service is there but not on this object.
        const QString error = reply.errorName();
        if (error != QStringLiteral("org.freedesktop.DBus.Error.UnknownObject") &&
            error != QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod") &&
            error != QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface")) {
            return false;
        }
    }
    return false;
}

} // namespace kestrum::app
