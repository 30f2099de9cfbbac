#include "tests/ui/window_bus/peer_process.h"

#include <QFile>
#include <QTest>

namespace kestrum::test {

PeerProcess::PeerProcess(const std::filesystem::path& logFile, const QStringList& args,
                         const QProcessEnvironment& environment)
    : logFile_(logFile) {
    process_.setProcessEnvironment(environment);
    // Forwarded channels send the peer's stdout and stderr to this process's own, so its output
    // appears with the test output.
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(Program(), QStringList{QStringLiteral("--log"), QString::fromStdString(logFile.string())} + args);
    // pid_ stays 0 when the peer could not be started.
    if (process_.waitForStarted()) {
        pid_ = process_.processId();
    }
}

PeerProcess::~PeerProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
}

QString PeerProcess::Program() {
    return QStringLiteral(KESTRUM_WINDOW_BUS_PEER);
}

bool PeerProcess::WaitReady() {
    // The wait also stops when the peer ends, and ready is then checked again, so a peer that
    // exited returns false without waiting out the timeout.
    return WaitUntil([this] { return !Lines(QStringLiteral("ready")).isEmpty() || !running(); }) &&
           !Lines(QStringLiteral("ready")).isEmpty();
}

bool PeerProcess::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}

bool PeerProcess::WaitForExit(int timeoutMs) {
    return WaitUntil([this] { return !running(); }, timeoutMs);
}

bool PeerProcess::running() const {
    return process_.state() != QProcess::NotRunning;
}

QList<QStringList> PeerProcess::Lines() const {
    QList<QStringList> lines;
    QFile file(QString::fromStdString(logFile_.string()));
    // A log file that does not exist yet reads as no lines.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return lines;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty()) {
            lines.append(QString::fromUtf8(line).split(QLatin1Char('\t')));
        }
    }
    return lines;
}

QList<QStringList> PeerProcess::Lines(const QString& kind) const {
    QList<QStringList> lines;
    for (const QStringList& line : Lines()) {
        if (line.value(0) == kind) {
            lines.append(line);
        }
    }
    return lines;
}

QList<quint32> PeerProcess::Codes(const QString& title) const {
    QList<quint32> codes;
    for (const QStringList& line : Lines(QStringLiteral("msg"))) {
        if (line.value(1) == title) {
            // Field 2 holds the code; when it is missing or not numeric, toUInt gives 0.
            codes.append(line.value(2).toUInt());
        }
    }
    return codes;
}

} // namespace kestrum::test
