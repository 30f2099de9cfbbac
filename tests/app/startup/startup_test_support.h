// What the start-up tests share: every case is a fresh run of a fresh user in English, with scripted
// message boxes, a window-bus peer when it needs a first instance, and the real kestrum program.
#pragma once

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fresh_user.h"
#include "tests/ui/window_bus/peer_process.h"
#include "ui/string_table.h"

namespace kestrum::test {

class StartupTest : public FreshUserTest {
public:
    // The English text of a string, as the peers' titles and the scripted records show it.
    static QString Text(int id) { return ui::LoadString(id, 1033); }
    // Texts of the message boxes shown since the case began.
    static std::vector<QString> ShownTexts();

protected:
    void SetUp() override;
    void TearDown() override;

    // A peer with `args`, ready (its windows shown, its mutexes held).
    std::unique_ptr<PeerProcess> StartPeer(const QStringList& args);
    std::filesystem::path StorePath() const { return user.dataHome() / "Kestrum" / "kestrum.gid"; }

private:
    std::unique_ptr<ui::ScopedStringLanguage> language_;
    int peers_ = 0;
};

// The kestrum program of this build.
QString KestrumProgram();

// Runs the event loop until the process has ended; false when it did not end in time.
bool WaitForExit(QProcess& process, int timeoutMs = PeerProcess::kWaitMs);

// The whole file, or nothing when it cannot be read.
std::string FileBytes(const std::filesystem::path& path);

} // namespace kestrum::test
