// Starts window_bus_peer (its arguments are described at the top of window_bus_peer.cpp) with a log file of
// its own, waits for it, and reads what it logged. The peer is killed when this object goes away.
#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>

namespace kestrum::test {

class PeerProcess {
public:
    static constexpr int kWaitMs = 20000;

    // `args` come after "--log <logFile>".
    PeerProcess(const std::filesystem::path& logFile, const QStringList& args,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    static QString Program();

    // Runs the event loop until the peer logged "ready" (false when it did not, or ended first).
    bool WaitReady();
    // Runs the event loop until the condition holds.
    static bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kWaitMs);
    bool WaitForExit(int timeoutMs = kWaitMs);
    bool running() const;
    qint64 pid() const { return pid_; }

    // The log so far, one entry per line split at the tabs; with a kind, only the lines that start with it.
    QList<QStringList> Lines() const;
    QList<QStringList> Lines(const QString& kind) const;
    // The codes logged as "msg" for the window with this title, in the order they came.
    QList<quint32> Codes(const QString& title) const;

private:
    std::filesystem::path logFile_;
    QProcess process_;
    qint64 pid_ = 0;
};

} // namespace kestrum::test
