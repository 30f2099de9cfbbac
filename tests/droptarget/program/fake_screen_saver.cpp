/*
 * Serves GetActive from a worker thread: the constructor starts the thread and moves the object
 * onto it, so bus calls are handled there. The destructor drops the bus name and path before it
 * stops and joins the thread.
 */
#include "tests/droptarget/program/fake_screen_saver.h"

#include <QDBusConnection>

namespace kestrum::test {

FakeScreenSaver::FakeScreenSaver() {
    thread_.start();
    moveToThread(&thread_);
}

FakeScreenSaver::~FakeScreenSaver() {
    QDBusConnection::sessionBus().unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    thread_.quit();
    thread_.wait();
}

bool FakeScreenSaver::Register() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this, QDBusConnection::ExportAllSlots) &&
           bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
}

} // namespace kestrum::test
