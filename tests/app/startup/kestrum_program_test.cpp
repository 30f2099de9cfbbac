// The real kestrum program under a fresh user: a run without a command, and second starts against a
// first instance that is the program itself or the peer.
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "app/application/instance_owner.h"
#include "app/application/kestrum_app.h"
#include "core/groups/group_store.h"
#include "core/login/login_password.h"
#include "core/path_list/path_list_file.h"
#include "core/skin_list/target_list.h"
#include "platform/named_mutex.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "tests/app/skin_list/small_skin.h"
#include "tests/app/startup/startup_test_support.h"
#include "tests/support/unknown_switch.h"
#include "ui/window_bus/window_bus.h"

namespace kestrum::test {
namespace {

namespace fs = std::filesystem;

// Start forwards the program's output channels to the test's own, so readAllStandardError gives
// nothing for a process started through it.
class KestrumProgramTest : public StartupTest {
protected:
    void Start(QProcess& process, const QStringList& args) {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(KestrumProgram(), args);
        // An ASSERT here leaves only Start, and the test goes on with a process that never
        // started.
        ASSERT_TRUE(process.waitForStarted());
    }

    // Passes only for a normal exit with code 0. A crash or a non-zero code fails it.
    static void ExpectCleanExit(QProcess& process) {
        ASSERT_TRUE(WaitForExit(process)) << "kestrum did not end";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    // A window of the process with this title, once it is there.
    static std::optional<ui::WindowRef> WaitForWindow(qint64 pid, const QString& title) {
        // Polled until the window appears or WaitUntil gives up. In the second case the last poll
        // left found empty, so callers get nullopt.
        std::optional<ui::WindowRef> found;
        PeerProcess::WaitUntil([&] {
            found = ui::FindWindow({.title = title, .pid = pid});
            return found.has_value();
        });
        return found;
    }

    fs::path DataFolder() const { return user.dataHome() / "Kestrum"; }
};

TEST_F(KestrumProgramTest, RunWithoutCommandReadsButNeverWritesTheStore) {
    // The first pass runs with no store. The second writes a password and saves a group store,
    // then runs again under the same user.
    for (const bool storePresent : {false, true}) {
        SCOPED_TRACE(storePresent ? "store present" : "no store");
        if (storePresent) {
            ASSERT_EQ(core::WriteLoginPassword(u"password"), core::kPasswordWritten);
            ASSERT_EQ(core::SaveGroupStore(), core::kStoreSaved);
        }
        // Captured before the run: equal bytes afterwards show the store was not rewritten, and
        // when it is absent, not created.
        const std::string before = FileBytes(StorePath());
        QProcess kestrum;
        Start(kestrum, {});
        ExpectCleanExit(kestrum);

        // The run makes all three folders each time, whether or not a store exists.
        for (const char* folder : {"Work", "Zip", "Target"}) {
            EXPECT_TRUE(fs::is_directory(DataFolder() / folder)) << folder;
        }
        EXPECT_EQ(fs::exists(StorePath()), storePresent);
        EXPECT_EQ(FileBytes(StorePath()), before);
        EXPECT_FALSE(fs::exists(DataFolder() / "kestrum.dat"));
        // At exit the instance mutex is free and the owner note is gone, so a later start finds no
        // first instance.
        EXPECT_FALSE(platform::NamedMutex::IsHeldElsewhere(app::kInstanceMutexName));
        EXPECT_FALSE(fs::exists(fs::path(platform::ToUtf8(app::InstanceOwnerNotePath()))));
    }
}

TEST_F(KestrumProgramTest, SecondStartClosesTheIdleAboutBoxAndRuns) {
    QProcess first;
    Start(first, {QStringLiteral("/verinfo")});
    // The first instance stays open on its about box, and that box's title (string 245) marks when
    // it is idle.
    const auto about = WaitForWindow(first.processId(), Text(245));
    ASSERT_TRUE(about) << "the about box did not appear";

    QProcess second;
    Start(second, {});
    // Had the second start stopped at a message, it would still be showing it.
    ExpectCleanExit(second);
    // The first instance ends too with code 0, so the second start closed its about box rather
    // than waiting on it.
    ExpectCleanExit(first);
    EXPECT_TRUE(fs::is_directory(DataFolder() / "Work"));
    EXPECT_FALSE(platform::NamedMutex::IsHeldElsewhere(app::kInstanceMutexName));
}

TEST_F(KestrumProgramTest, AddTargetInstallsASkinSilentlyOrWithItsMessage) {
    const fs::path quiet = user.home() / "quiet.tgt";
    const fs::path told = user.home() / "told.tgt";
    for (const fs::path& skin : {quiet, told}) {
        test::WriteSmallSkin(skin);
    }
    // What is no skin is not copied, whatever its name says.
    const fs::path junk = user.home() / "junk.tgt";
    std::ofstream(junk) << "no skin";
    // The junk file runs first, so the list ends up holding quiet then told, in install order.
    for (const fs::path& skin : {junk, quiet}) {
        QProcess silent;
        Start(silent, {QStringLiteral("/addtgt"), QStringLiteral("/silent"), QString::fromStdString(skin.string())});
        ASSERT_TRUE(WaitForExit(silent)) << "kestrum did not end";
        // Nothing is said in a silent run; the installer learns from the exit status that no skin came.
        EXPECT_EQ(silent.exitCode(), skin == junk ? 1 : 0);
    }

    QProcess shown;
    Start(shown, {QStringLiteral("/addtgt"), QString::fromStdString(told.string())});
    // Without /silent the same install ends at a window titled string 158, which the test answers
    // before the clean exit.
    const auto message = WaitForWindow(shown.processId(), Text(158));
    ASSERT_TRUE(message) << "no message after the installation";
    EXPECT_TRUE(ui::CloseWindow(*message).answered());
    ExpectCleanExit(shown);

    core::CipherContext context;
    std::vector<std::u16string> lines;
    ASSERT_EQ(core::ReadTargetList(context, lines), core::kTargetListRead);
    const fs::path target = DataFolder() / "Target";
    EXPECT_EQ(lines,
              (std::vector<std::u16string>{(target / "quiet.tgt").u16string(), (target / "told.tgt").u16string()}));
    EXPECT_TRUE(fs::exists(target / "told.tgt"));
    EXPECT_FALSE(fs::exists(target / "junk.tgt"));
}

TEST_F(KestrumProgramTest, SecondStartAgainstABusyFirstInstanceEndsWithoutItsRun) {
    // The peer holds the instance mutex under this name and shows windows titled 236 and 158,
    // standing as a busy first instance.
    auto first = StartPeer({QStringLiteral("--mutex"), QStringLiteral("Kestrum730"), QStringLiteral("--window"),
                            Text(236), QStringLiteral("--window"), Text(158)});
    QProcess second;
    Start(second, {});
    const auto message = WaitForWindow(second.processId(), Text(158));
    ASSERT_TRUE(message) << "the second start showed no message";
    EXPECT_TRUE(ui::CloseWindow(*message).answered());
    // Its command did not run.
    ASSERT_TRUE(WaitForExit(second)) << "kestrum did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    // Exit code 1 tells this ending apart from a normal run.
    EXPECT_EQ(second.exitCode(), 1);

    EXPECT_TRUE(first->running());
    // The peer logged no result lines, so nothing was handed to it.
    EXPECT_TRUE(first->Lines(QStringLiteral("result")).isEmpty());
    // It ended before the key store and the work folders.
    EXPECT_FALSE(fs::exists(DataFolder() / "Work"));
    EXPECT_FALSE(fs::exists(StorePath()));
}

// A command that the login ends did not run: the program says why where the user saw nothing, and its exit
// status is 1, whatever ended it.
TEST_F(KestrumProgramTest, ACommandEndedAtItsLoginExitsWithOne) {
    // Each case's arrange returns a handle whose deleter undoes the arrangement when the loop
    // iteration ends. A shared_ptr built from nullptr with a deleter still calls that deleter.
    struct Case {
        const char* name;
        // Keeps what it arranges in force while the run lasts.
        std::function<std::shared_ptr<void>()> arrange;
        int closedTitle; // the window the run shows, closed as the user would
    };
    const fs::path runtimeLocks = user.runtimeDir() / "kestrum";
    const fs::path hive = user.configHome() / "kestrum" / "registry.sqlite3";
    const Case cases[] = {
        {"Cancelled", [] { return std::shared_ptr<void>(); }, 205},
        {"LoginOpenElsewhere",
         [] {
             auto otherLogin = std::make_shared<platform::NamedMutex>();
             // The returned pointer keeps this mutex held for the whole run.
             EXPECT_EQ(otherLogin->Create(u"KESTRUM_LOGIN", true), platform::MutexCreateResult::kCreated);
             return otherLogin;
         },
         214},
        {"LockCannotBeTaken",
         [&] {
             fs::remove_all(runtimeLocks);
             // A plain file stands where the runtime lock folder belongs.
             std::ofstream(runtimeLocks) << "in the way";
             return std::shared_ptr<void>(nullptr, [&](void*) { fs::remove(runtimeLocks); });
         },
         214},
        {"SettingsUnreadable",
         [&] {
             // The settings database is moved aside and a folder takes its name. The deleter
             // removes the folder and restores the file.
             fs::rename(hive, hive.string() + ".kept");
             fs::create_directory(hive);
             return std::shared_ptr<void>(nullptr, [&](void*) {
                 fs::remove(hive);
                 fs::rename(hive.string() + ".kept", hive);
             });
         },
         214},
    };
    ASSERT_EQ(core::WriteLoginPassword(u"password"), core::kPasswordWritten);
    // A stored password and loginMode 1 put the /encrypt run through a login, which each case then
    // ends.
    ASSERT_TRUE(platform::WriteProfileInt(u"Settings", u"loginMode", 1));
    const fs::path report = user.home() / "report.txt";
    std::ofstream(report) << "plain";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<void> inForce = c.arrange();
        QProcess kestrum;
        Start(kestrum, {QStringLiteral("/encrypt"), QString::fromStdString(report.string())});
        const auto shown = WaitForWindow(kestrum.processId(), Text(c.closedTitle));
        ASSERT_TRUE(shown) << "the run showed nothing";
        EXPECT_TRUE(ui::CloseWindow(*shown).answered());
        ASSERT_TRUE(WaitForExit(kestrum)) << "kestrum did not end";
        EXPECT_EQ(kestrum.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(kestrum.exitCode(), 1);
        // The plain file is untouched and no encrypted copy appears, so the command did not run.
        EXPECT_EQ(FileBytes(report), "plain");
        EXPECT_FALSE(fs::exists(user.home() / "report_txt.kvt"));
    }
}

// A terminal without a desktop: the windowless runs do their work, the others say in one line that they
// need a display and end with a non-zero code; nothing aborts.
TEST_F(KestrumProgramTest, WithoutADisplayOnlyWindowlessRunsWork) {
    struct Case {
        QStringList args;
        int exitCode;
        const char* stderrHolds;
        bool unreachableDisplay = false;
    };
    const QString unknown = QString::fromStdU16String(UnknownSwitchToken(u"nonsense"));
    const Case cases[] = {
        {{}, 0, ""},
        {{unknown}, 1, "unknown switch /nonsense"},
        {{QStringLiteral("/decrypt"), QStringLiteral("/tmp/a.kvt")}, 2, "needs a desktop session"},
        {{QStringLiteral("/verinfo")}, 2, "needs a desktop session"},
        {{QStringLiteral("/edit")}, 2, "needs a desktop session"},
        {{QStringLiteral("/edit")}, 2, "needs a desktop session", true},
        {{unknown}, 1, "unknown switch /nonsense", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess kestrum;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // All three are removed so Qt finds neither a display nor a forced platform.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            env.remove(QString::fromLatin1(name));
        }
        if (c.unreachableDisplay) {
            env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
        }
        kestrum.setProcessEnvironment(env);
        // Started directly instead of through Start, so that stderr stays readable here.
        kestrum.start(KestrumProgram(), c.args);
        ASSERT_TRUE(kestrum.waitForStarted());
        ASSERT_TRUE(WaitForExit(kestrum)) << "kestrum did not end";
        EXPECT_EQ(kestrum.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(kestrum.exitCode(), c.exitCode);
        const QString errors = QString::fromLocal8Bit(kestrum.readAllStandardError());
        EXPECT_TRUE(errors.contains(QString::fromLatin1(c.stderrHolds))) << errors.toStdString();
        // Each run writes at most one line to stderr.
        EXPECT_LE(errors.count(QLatin1Char('\n')), 1) << errors.toStdString();
    }
    // None of these runs creates the store.
    EXPECT_FALSE(fs::exists(StorePath()));
}

// The drop target's and the file manager's lists name the user's files: a run that cannot show its windows
// still removes the list it was handed.
TEST_F(KestrumProgramTest, WithoutADisplayTheHandedOverListIsRemoved) {
    std::u16string list;
    const std::vector<std::u16string> items{(user.home() / "report.txt").u16string()};
    // WritePathListFile picks the list's path and returns it in list, and the test then checks
    // that path.
    ASSERT_EQ(core::WritePathListFile(core::kTargetListPrefix, items, list), core::kPathListWritten);
    QProcess kestrum;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(QString::fromLatin1(name));
    }
    kestrum.setProcessEnvironment(env);
    kestrum.start(KestrumProgram(),
                  {QStringLiteral("/drop"), QStringLiteral("/file"), QString::fromStdU16String(list)});
    ASSERT_TRUE(kestrum.waitForStarted());
    ASSERT_TRUE(WaitForExit(kestrum)) << "kestrum did not end";
    EXPECT_EQ(kestrum.exitCode(), 2);
    // Exit code 2 marks the missing display, yet the handed-over list is removed all the same.
    EXPECT_FALSE(fs::exists(fs::path(platform::ToUtf8(list))));
}

} // namespace
} // namespace kestrum::test
