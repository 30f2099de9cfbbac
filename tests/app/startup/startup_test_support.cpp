/*
 * Test support shared by the start-up tests. A global gtest environment starts a private session
 * bus, then one offscreen QApplication for the whole process, and tears them down in reverse
 * order. StartupTest resets the locale variables, the string language, the scripted message boxes
 * and the group state before and after each case. It also starts numbered peer processes that log
 * under the user's root. Free helpers name the program under test, wait for a QProcess to end and
 * read a file whole.
 */
#include "tests/app/startup/startup_test_support.h"

#include <QApplication>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/groups/group_store.h"
#include "core/groups/group_table.h"
#include "tests/ui/window_bus/private_session_bus.h"
#include "ui/message_boxes.h"
#include "ui/modal_runner.h"

namespace kestrum::test {

namespace {

// A session bus of this test process's own (so that no other test's programs meet these), then the
// application object, offscreen.
class StartupEnvironment : public ::testing::Environment {
public:
    // The bus must exist before the application object, so the application's connections go to
    // this process's own daemon; an empty address stops the environment here.
    void SetUp() override {
        bus_ = std::make_unique<PrivateSessionBus>();
        ASSERT_FALSE(bus_->address().empty()) << "dbus-daemon could not be started";
        // Set only when unset, so a platform chosen by the caller still wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    // Reverse of SetUp: the application goes before the bus it may still be connected to.
    void TearDown() override {
        app_.reset();
        bus_.reset();
    }

private:
    // QApplication keeps referring to argc and argv, so both live in the environment for as long
    // as app_ does; name_ holds the 13 characters and their terminator.
    int argc_ = 1;
    char name_[14] = "startup_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<PrivateSessionBus> bus_;
    std::unique_ptr<QApplication> app_;
};

// Registered during static initialisation, before main runs the tests; gtest takes ownership of
// the environment.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new StartupEnvironment);

} // namespace

// LANGUAGE, LC_ALL and LC_MESSAGES take precedence over LANG, so they are removed and only LANG
// decides.
void StartupTest::SetUp() {
    // The programs started by a case read their language from here.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
        user.setEnv(name, std::nullopt);
    }
    user.setEnv("LANG", "C.UTF-8");
    language_ = std::make_unique<ui::ScopedStringLanguage>(1033);
    ui::ModalRunner::ClearQuit();
    ui::MessageBoxes::Reset();
    ui::MessageBoxes::SetScripted(true);
    core::ResetGroupStoreSession();
    core::ClearGroupTable();
}

// Mirrors SetUp, so no message box record, quit request or group left by one case reaches the
// next.
void StartupTest::TearDown() {
    ui::MessageBoxes::Reset();
    ui::ModalRunner::ClearQuit();
    core::ResetGroupStoreSession();
    core::ClearGroupTable();
    language_.reset();
}

std::unique_ptr<PeerProcess> StartupTest::StartPeer(const QStringList& args) {
    // peers_ belongs to the fixture and starts at zero each case, so the peers of a case log to
    // peer1.log, peer2.log and so on.
    const auto log = user.root() / ("peer" + std::to_string(++peers_) + ".log");
    auto peer = std::make_unique<PeerProcess>(log, args);
    // EXPECT rather than ASSERT, so the peer is still returned and the case goes on.
    EXPECT_TRUE(peer->WaitReady()) << "the peer did not start";
    return peer;
}

std::vector<QString> StartupTest::ShownTexts() {
    std::vector<QString> texts;
    for (const ui::MessageBoxRecord& record : ui::MessageBoxes::Records()) {
        texts.push_back(record.text);
    }
    return texts;
}

QString KestrumProgram() {
    return QStringLiteral(KESTRUM_PROGRAM);
}

bool WaitForExit(QProcess& process, int timeoutMs) {
    return PeerProcess::WaitUntil([&process] { return process.state() == QProcess::NotRunning; }, timeoutMs);
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace kestrum::test
