// An X server of the test's own (Xvfb on a free display), so that a program can run on the desktop
// platform and show a tray icon; it goes with the object.
#pragma once

#include <QString>

#include <sys/types.h>

namespace kestrum::test {

class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":<n>", or empty when no server could be started.
    const QString& display() const { return display_; }

private:
    pid_t pid_ = -1;
    QString display_;
};

} // namespace kestrum::test
