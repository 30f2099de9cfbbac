// org.freedesktop.ScreenSaver on the test's bus, answering GetActive as the test sets it. It answers from
// a thread of its own, so that a program polling it never waits on a test that is itself waiting for
// that program.
#pragma once

#include <QObject>
#include <QThread>
#include <atomic>

namespace kestrum::test {

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    FakeScreenSaver();
    ~FakeScreenSaver() override;

    bool Register();
    std::atomic<bool> active = false;

public slots:
    bool GetActive() const { return active; }

private:
    QThread thread_;
};

} // namespace kestrum::test
