/*
 * Plays the panel's side of the tray protocol on the session bus. A RegisterStatusNotifierItem
 * call records its sender and object path, and every later query goes back to that item.
 * ItemProperty reads one property through org.freedesktop.DBus.Properties, and Menu takes the menu
 * path from it and reads the dbusmenu layout. FindItem searches that list, while Click and
 * Activate send events to the menu and the icon. Only the latest registration is kept for these
 * calls, though items_ lists each one.
 */
#include "tests/droptarget/program/status_notifier_watcher.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDateTime>

namespace kestrum::test {

namespace {

constexpr char kWatcherService[] = "org.kde.StatusNotifierWatcher";
constexpr char kItemInterface[] = "org.kde.StatusNotifierItem";
constexpr char kMenuInterface[] = "com.canonical.dbusmenu";

// One (ia{sv}av) entry of a dbusmenu layout; its children are variants of the same structure.
TrayMenuItem ReadItem(const QDBusArgument& argument, std::vector<QDBusArgument>* children) {
    TrayMenuItem item;
    QVariantMap properties;
    argument.beginStructure();
    argument >> item.id >> properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        if (children != nullptr) {
            children->push_back(child.variant().value<QDBusArgument>());
        }
    }
    argument.endArray();
    argument.endStructure();
    item.label = properties.value(QStringLiteral("label")).toString();
    item.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    item.separator = properties.value(QStringLiteral("type")).toString() == QLatin1String("separator");
    return item;
}

} // namespace

bool StatusNotifierWatcher::Register() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                              QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                  QDBusConnection::ExportAllSignals) &&
           bus.registerService(QLatin1String(kWatcherService));
}

void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service) {
    // An item names its bus name or its object path; the sender is its connection either way.
    itemService_ = message().service();
    // For example, "/tray/1" is used as the path, while a bus name such as ":1.42" gives
    // "/StatusNotifierItem".
    itemPath_ = service.startsWith(QLatin1Char('/')) ? service : QStringLiteral("/StatusNotifierItem");
    items_.append(itemService_ + itemPath_);
    emit StatusNotifierItemRegistered(itemService_);
}

// Host registrations are accepted and ignored, since hostRegistered always answers true.
void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString&) {}

QString StatusNotifierWatcher::ItemProperty(const QString& name) const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        itemService_, itemPath_, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QLatin1String(kItemInterface) << name;
    // BlockWithGui keeps processing events while it waits, so calls arriving at this object in the
    // meantime are still served. An error reply or an empty reply gives an empty string.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    // The Menu property arrives as an object path, which is returned as its path string instead of
    // going through toString.
    if (value.canConvert<QDBusObjectPath>() && value.userType() == qMetaTypeId<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    return value.toString();
}

QString StatusNotifierWatcher::MenuPath() const {
    return ItemProperty(QStringLiteral("Menu"));
}

std::vector<TrayMenuItem> StatusNotifierWatcher::Menu() const {
    std::vector<TrayMenuItem> items;
    const QString path = MenuPath();
    // An empty result comes when nothing has registered or no menu path could be read.
    if (itemService_.isEmpty() || path.isEmpty()) {
        return items;
    }
    // A panel announces the menu before it shows it; the layout is read afterwards.
    QDBusMessage aboutToShow = QDBusMessage::createMethodCall(itemService_, path, QLatin1String(kMenuInterface),
                                                              QStringLiteral("AboutToShow"));
    // Id 0 is the root of the menu.
    aboutToShow << 0;
    QDBusConnection::sessionBus().call(aboutToShow, QDBus::BlockWithGui);
    QDBusMessage call =
        QDBusMessage::createMethodCall(itemService_, path, QLatin1String(kMenuInterface), QStringLiteral("GetLayout"));
    // GetLayout with parent 0, depth -1 for all levels and no property filter. The reply is
    // (revision, layout), so argument 1 holds the root entry.
    call << 0 << -1 << QStringList();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        return items;
    }
    std::vector<QDBusArgument> children;
    // The root entry is dropped and only its direct children become items. Deeper submenu entries
    // are read no further.
    ReadItem(reply.arguments().at(1).value<QDBusArgument>(), &children);
    for (const QDBusArgument& child : children) {
        items.push_back(ReadItem(child, nullptr));
    }
    return items;
}

// Each call reads the menu afresh over the bus, so enabled states that change in the program are
// seen. It returns nullopt when no item has the label.
std::optional<TrayMenuItem> StatusNotifierWatcher::FindItem(const QString& label) const {
    for (const TrayMenuItem& item : Menu()) {
        if (item.label == label) {
            return item;
        }
    }
    return std::nullopt;
}

bool StatusNotifierWatcher::Click(int id) const {
    QDBusMessage call = QDBusMessage::createMethodCall(itemService_, MenuPath(), QLatin1String(kMenuInterface),
                                                       QStringLiteral("Event"));
    // Sends Event(id, "clicked", data, timestamp). The result is true when a reply, not an error,
    // comes back.
    call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
         << static_cast<uint>(QDateTime::currentSecsSinceEpoch());
    return QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui).type() == QDBusMessage::ReplyMessage;
}

} // namespace kestrum::test

namespace kestrum::test {

bool StatusNotifierWatcher::Activate() const {
    QDBusMessage call = QDBusMessage::createMethodCall(itemService_, itemPath_, QLatin1String(kItemInterface),
                                                       QStringLiteral("Activate"));
    // Activate takes the click's x and y on screen.
    call << 10 << 10;
    return QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui).type() == QDBusMessage::ReplyMessage;
}

} // namespace kestrum::test
