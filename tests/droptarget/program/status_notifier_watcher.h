// A StatusNotifierWatcher as a desktop panel runs it: it takes the tray icons' registrations, and reads
// and clicks their menus over com.canonical.dbusmenu.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kestrum::test {

struct TrayMenuItem {
    int id = 0;
    QString label;
    bool enabled = true;
    bool separator = false;
};

class StatusNotifierWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    // Takes the watcher's name on the session bus; false when it could not.
    bool Register();

    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

    // The registered item's bus name (the sender), empty before any registration.
    const QString& itemService() const { return itemService_; }
    QString ItemProperty(const QString& name) const;
    // The top level of the item's menu, in order.
    std::vector<TrayMenuItem> Menu() const;
    std::optional<TrayMenuItem> FindItem(const QString& label) const;
    bool Click(int id) const;
    // A left click on the icon.
    bool Activate() const;

public slots:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

signals:
    void StatusNotifierItemRegistered(const QString& service);

private:
    QString MenuPath() const;

    QStringList items_;
    QString itemService_;
    QString itemPath_;
};

} // namespace kestrum::test
