// The installer's commands through the real kestrum program, without a display: /regist with and without
// the handler library beside the program, /registp, and /unregist with the window-bus peer standing in
// for kestrum_target.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <fstream>

#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/app/startup/startup_test_support.h"
#include "tests/support/small_file_system.h"

namespace kestrum::test {
namespace {

namespace fs = std::filesystem;

// Registry keys that /regist writes and /unregist removes: the in-process server entry under the
// handler's class id and the context-menu handler for every file type.
constexpr char16_t kInprocKey[] = u"Software\\Classes\\CLSID\\{3F7D2A91-6C4B-4E85-A1D3-0B9E5C7F2846}\\InprocServer32";
constexpr char16_t kFileHandlerKey[] = u"Software\\Classes\\*\\shellex\\ContextMenuHandlers\\Kestrum730";

class RegistrationProgramTest : public StartupTest {
protected:
    // The installer runs these from a terminal or a service: no display.
    int Run(const QString& program, const QStringList& args) {
        // Starts the program, waits for it to end through the fixture's WaitForExit and returns
        // its exit code, which is the only result the installer sees.
        QProcess kestrum;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removing these variables leaves the child without any display, as when the installer
        // runs it from a terminal or a service.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            env.remove(QString::fromLatin1(name));
        }
        kestrum.setProcessEnvironment(env);
        // The child's output goes straight to the test's own output, so its messages show up in
        // the test log.
        kestrum.setProcessChannelMode(QProcess::ForwardedChannels);
        kestrum.start(program, args);
        EXPECT_TRUE(kestrum.waitForStarted());
        EXPECT_TRUE(WaitForExit(kestrum)) << "kestrum did not end";
        return kestrum.exitCode();
    }

    // A copy of kestrum alone in a folder of its own: no handler library beside it.
    QString LoneKestrum() {
        // A copy under the user's home, away from the build folder, so the handler library is not
        // found beside the program.
        const fs::path folder = user.home() / "lone";
        fs::create_directories(folder);
        fs::copy_file(KestrumProgram().toStdString(), folder / "kestrum");
        return QString::fromStdString((folder / "kestrum").string());
    }

    // The built program's folder in UTF-16, the value /regist must store as exePath and the folder
    // the library path must start with.
    static std::u16string ProgramFolder() {
        return platform::FromUtf8(fs::path(KestrumProgram().toStdString()).parent_path().string());
    }

    fs::path DataFolder() const { return user.dataHome() / "Kestrum"; }
    // The file-manager script that /regist installs and /unregist removes.
    fs::path Script() const { return user.dataHome() / "nautilus/scripts/Lock by Kestrum 730"; }
};

TEST_F(RegistrationProgramTest, RegistRegistersTheHandlerAndWritesTheDefaultsOverTheUsersOwn) {
    // User values written first: dnd and loginMode must be replaced by defaults, while lockPath
    // must survive.
    EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"dnd", 2));
    EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"loginMode", 1));
    EXPECT_TRUE(platform::WriteProfileString(u"Settings", u"lockPath", u"/h/out"));
    EXPECT_EQ(Run(KestrumProgram(), {QStringLiteral("/regist")}), 0);

    std::u16string library;
    ASSERT_EQ(platform::GetStringValue(kInprocKey, u"", library), platform::RegistryResult::kSuccess);
    EXPECT_EQ(library, ProgramFolder() + u"/libKestrumExtension.so");
    EXPECT_EQ(platform::OpenKey(kFileHandlerKey), platform::RegistryResult::kSuccess);
    EXPECT_TRUE(fs::exists(Script()));

    std::vector<std::u16string> names;
    EXPECT_EQ(platform::ListValues(platform::ProfileSectionKey(u"Settings"), names),
              platform::RegistryResult::kSuccess);
    // Nine values: the eight numbers checked below plus lockPath.
    EXPECT_EQ(names.size(), 9u);
    const std::pair<const char16_t*, int> defaults[] = {
        {u"lockMode", 1}, {u"unlockMode", 1}, {u"dblclk", 0},  {u"dnd", 1},
        {u"delPlain", 2}, {u"delLock", 2},    {u"scrMode", 1}, {u"loginMode", 2},
    };
    for (const auto& [name, value] : defaults) {
        // The fallback -5 is none of the defaults, so a value that was never written fails the
        // check.
        EXPECT_EQ(platform::GetProfileInt(u"Settings", name, -5), value) << platform::ToUtf8(name);
    }
    EXPECT_EQ(platform::GetProfileString(u"Settings", u"lockPath"), u"/h/out");
    EXPECT_EQ(platform::GetProfileString(u"Default", u"exePath"), ProgramFolder());
}

TEST_F(RegistrationProgramTest, RegistWithoutTheLibraryWritesNothingAndRegistpStoresTheFolder) {
    const QString lone = LoneKestrum();
    // The installer sees the failure in the exit status.
    EXPECT_EQ(Run(lone, {QStringLiteral("/regist")}), 1);
    // A failed /regist leaves no Settings section, no handler key and no exePath behind.
    EXPECT_EQ(platform::OpenKey(platform::ProfileSectionKey(u"Settings")), platform::RegistryResult::kNotFound);
    EXPECT_EQ(platform::OpenKey(kInprocKey), platform::RegistryResult::kNotFound);
    EXPECT_EQ(platform::GetProfileString(u"Default", u"exePath"), u"");

    // /registp needs no library and stores only the folder of the copy that ran.
    EXPECT_EQ(Run(lone, {QStringLiteral("/registp")}), 0);
    EXPECT_EQ(platform::GetProfileString(u"Default", u"exePath"), platform::FromUtf8((user.home() / "lone").string()));
}

// Any start sweeps what killed jobs left: a journal it did not write makes it touch nothing outside.
TEST_F(RegistrationProgramTest, PlantedJournalMakesNoStartTouchAnythingOutside) {
    // Files outside the data folder that the planted journal names as its item, aside and temp
    // entries.
    const fs::path victim = user.home() / "victim";
    fs::create_directories(victim / "tree");
    std::ofstream(victim / "tree" / "a.txt") << "mine";
    std::ofstream(victim / "notes.txt") << "mine too";
    const fs::path job = DataFolder() / "Work" / "job-0123456789ab";
    fs::create_directories(job);
    // A journal in the lock job's format that no run of the program wrote, naming paths outside
    // the data folder.
    std::ofstream(job / "journal") << "kind lock\nowner 2147483000 1\nitem " << (victim / "moved.txt").string()
                                   << "\naside " << (victim / "notes.txt").string() << "\ntemp "
                                   << (victim / "tree").string() << "\n";

    // The start must keep both existing files, create nothing at the item path and still remove
    // the job folder.
    EXPECT_EQ(Run(KestrumProgram(), {QStringLiteral("/registp")}), 0);
    EXPECT_TRUE(fs::exists(victim / "tree" / "a.txt"));
    EXPECT_TRUE(fs::exists(victim / "notes.txt"));
    EXPECT_FALSE(fs::exists(victim / "moved.txt"));
    EXPECT_FALSE(fs::exists(job));
}

// The installer learns from the exit status that the settings could not be written.
TEST_F(RegistrationProgramTest, ARegistrationThatCannotBeWrittenFailsTheRun) {
    // A one-mebibyte file system mounted over the settings folder, then made read-only, so every
    // settings write fails; the test is skipped where it cannot be mounted.
    SmallFileSystem settings(user.configHome() / "kestrum", 1 << 20);
    KESTRUM_SKIP_UNLESS_MOUNTED(settings);
    ASSERT_TRUE(settings.MakeReadOnly());
    EXPECT_EQ(Run(KestrumProgram(), {QStringLiteral("/registp")}), 1);
    EXPECT_EQ(Run(KestrumProgram(), {QStringLiteral("/regist")}), 1);
}

// /regist runs first so there are keys, settings and the script to remove.
TEST_F(RegistrationProgramTest, UnregistQuitsTheTargetAndRemovesEverythingButWhatLinksPointAt) {
    ASSERT_EQ(Run(KestrumProgram(), {QStringLiteral("/regist")}), 0);
    fs::create_directories(DataFolder() / "Work");
    for (const char* name : {"kestrum.gid", "kestrum.gid~", "ignorelst.gid", "ksttgt.gid", "Work/copy.tmp"}) {
        std::ofstream(DataFolder() / name) << "data";
    }
    // A read-only store file, which the removal must still take away.
    fs::permissions(DataFolder() / "kestrum.gid", fs::perms::owner_read, fs::perm_options::replace);
    const fs::path outside = user.home() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    // A link inside the data folder pointing outside; removing the folder must not follow it into
    // keep.txt.
    fs::create_directory_symlink(outside, DataFolder() / "Work" / "linked");

    // A peer that holds the KESTRUM_TARGET mutex and shows a window with the target's title and
    // class, standing in for kestrum_target.
    auto target =
        StartPeer({QStringLiteral("--mutex"), QStringLiteral("KESTRUM_TARGET"), QStringLiteral("--window"),
                   QStringLiteral("Kestrum Target"), QStringLiteral("--class"), QStringLiteral("KestrumTarget")});
    EXPECT_EQ(Run(KestrumProgram(), {QStringLiteral("/unregist")}), 0);
    EXPECT_TRUE(target->WaitForExit());
    // The peer window must have received exactly one code, 4, before the peer ended.
    EXPECT_EQ(target->Codes(QStringLiteral("Kestrum Target")), QList<quint32>{4});

    EXPECT_FALSE(fs::exists(DataFolder()));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_EQ(platform::OpenKey(u"Software\\Kestrum"), platform::RegistryResult::kNotFound);
    EXPECT_EQ(platform::OpenKey(kInprocKey), platform::RegistryResult::kNotFound);
    EXPECT_EQ(platform::OpenKey(kFileHandlerKey), platform::RegistryResult::kNotFound);
    EXPECT_FALSE(fs::exists(Script()));
    // A second /unregist with nothing left to remove still succeeds.
    EXPECT_EQ(Run(KestrumProgram(), {QStringLiteral("/unregist")}), 0);
}

// A data folder that is a link goes as a link: what it points at is not the system's to delete.
TEST_F(RegistrationProgramTest, UnregistRemovesADataFolderLinkAloneAndWorksWithoutTheLibrary) {
    const fs::path elsewhere = user.home() / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "kestrum.gid") << "someone's";
    // The whole data folder is a link to a folder with a store in it.
    fs::create_directory_symlink(elsewhere, DataFolder());
    EXPECT_TRUE(platform::WriteProfileInt(u"Settings", u"dnd", 2));

    // The data go all the same; the handler that could not be asked to unregister makes the run fail.
    EXPECT_EQ(Run(LoneKestrum(), {QStringLiteral("/unregist")}), 1);
    // symlink_status checks the link itself, so the test passes only when the link is gone,
    // whatever its target holds.
    EXPECT_FALSE(fs::exists(fs::symlink_status(DataFolder())));
    EXPECT_TRUE(fs::exists(elsewhere / "kestrum.gid"));
    EXPECT_EQ(platform::OpenKey(u"Software\\Kestrum"), platform::RegistryResult::kNotFound);
}

} // namespace
} // namespace kestrum::test
