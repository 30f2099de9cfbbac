/*
 * Runs the installer program named by KESTRUM_MSIEXEC as a child process against packages made by
 * BuildPackage. It then checks the user's folders, the product database, the xdg-mime defaults and
 * the log that the fake action programs append to. Each test starts from a fresh user; packages
 * install under ~/.local and are removed by product code, and RunMsiexec turns the exit status
 * back into an MSI result code. The tests cover a full install and removal, returning the user's
 * folders to their first state, upgrades that carry settings, failing actions, every exit result,
 * refused data entries and the sign-in entry.
 */
#include "update/msiexec/installer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/named_mutex.h"
#include "platform/text.h"
#include "tests/support/fresh_user.h"
#include "tests/update/support/package_builder.h"
#include "update/common/msi_exit_codes.h"
#include "update/msiexec/product_database.h"

namespace kestrum::update {
namespace {

namespace fs = std::filesystem;
using test::ActionLog;
using test::BuildPackage;
using test::RunMsiexec;
using test::TestPackage;

constexpr const char* kCodeA = "{5A1C93E7-4B20-4D8F-9E61-2C7B0F3D8A45}";
constexpr const char* kCodeB = "{C6E2A0D4-7F31-4B8E-A5D9-3E17B2C84F60}";

// Reads the whole file as bytes, and a missing file yields an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every path below the folder, a folder's with a closing '/', but the settings hive, which the programs
// keep from their first run on, and the runtime folder, which goes with the session.
std::set<std::string> Tree(const fs::path& folder) {
    std::set<std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // Matching "config/kestrum" anywhere in the path keeps the hive out whichever config
        // folder XDG_CONFIG_HOME points to, for example had/config/kestrum.
        if (name.find("config/kestrum") == std::string::npos && !name.starts_with("run/")) {
            // A link to a folder is listed without the '/', so a linked folder and a real one
            // never compare equal.
            tree.insert(entry.is_directory() && !entry.is_symlink() ? name + "/" : name);
        }
    }
    return tree;
}

class InstallerTest : public kestrum::test::FreshUserTest {
protected:
    // An action that hangs is stopped, while a busy machine's slow actions still finish.
    void SetUp() override { user.setEnv("KESTRUM_MSIEXEC_ACTION_TIMEOUT", "30"); }
    fs::path lib() const { return user.home() / ".local/lib/kestrum"; }
    fs::path bin() const { return user.home() / ".local/bin"; }
    // Creates the folder on each call, so callers can hand the result straight to BuildPackage.
    fs::path packages() const {
        fs::create_directories(user.root() / "packages");
        return user.root() / "packages";
    }
    std::string DefaultFor(const std::string& mimeType) const {
        std::string output;
        test::RunCapturing({"xdg-mime", "query", "default", mimeType}, output);
        // Keeps only the first line without its newline, and gives an empty string when xdg-mime
        // prints nothing.
        return output.substr(0, output.find('\n'));
    }
};

TEST_F(InstallerTest, InstallsForTheUserRunsItsActionsAndRemovesEverything) {
    const auto package = BuildPackage({kCodeB, "7.3.0"}, packages());
    ASSERT_EQ(RunMsiexec({"/i", package.string(), "/norestart", "/quiet"}), kMsiSuccess);

    // The code is queried in lower case although it was installed in upper case, so lookups don't
    // depend on letter case.
    EXPECT_EQ(MsiQueryProductState(u"{c6e2a0d4-7f31-4b8e-a5d9-3e17b2c84f60}"), kInstallStateDefault);
    EXPECT_EQ(fs::status(lib() / "kestrum").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(fs::read_symlink(bin() / "kestrum"), lib() / "kestrum");
    EXPECT_EQ(ReadFile(lib() / "notes.txt"), "7.3.0");
    const std::string entry = ReadFile(user.dataHome() / "applications/kestrum-decrypt.desktop");
    EXPECT_NE(entry.find("Exec=" + bin().string() + "/kestrum /decrypt %f"), std::string::npos) << entry;
    EXPECT_EQ(DefaultFor("application/x-kestrum-locked"), "kestrum-decrypt.desktop");
    EXPECT_TRUE(fs::exists(user.dataHome() / "mime/packages/kestrum-mime.xml"));
    const auto log = ActionLog(user.home());
    // Exactly two commit actions ran, in manifest order. In the second, [SourceDir] was replaced
    // by a staging path, so only its start and end are fixed.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "kestrum /regist");
    EXPECT_TRUE(log[1].starts_with("kestrum /addgrp /silent /") && log[1].ends_with("/default.tam")) << log[1];

    ASSERT_EQ(RunMsiexec({"/x", kCodeB, "/quiet"}), kMsiSuccess);
    EXPECT_EQ(ActionLog(user.home()).back(), "kestrum /unregist");
    EXPECT_FALSE(fs::exists(lib()));
    // symlink_status is used so that a dangling link still counts as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(bin() / "kestrum")));
    EXPECT_FALSE(fs::exists(user.dataHome() / "applications/kestrum-decrypt.desktop"));
    EXPECT_EQ(MsiQueryProductState(kestrum::platform::FromUtf8(kCodeB)), kInstallStateUnknown);
    // A second removal of the same code reports the product as unknown.
    EXPECT_EQ(RunMsiexec({"/x", kCodeB, "/quiet"}), kMsiUnknownProduct);
}

// A removal leaves the user's folders as the installation found them: its files, the databases made from
// them, its default application and every folder it made go, and the user's own lines and files stay.
TEST_F(InstallerTest, ARemovalLeavesTheUsersFoldersAsTheInstallationFoundThem) {
    const auto package = BuildPackage({kCodeB, "7.3.0"}, packages());
    // Runs once with empty data and config folders and once with the user's own desktop entry and
    // mimeapps.list. Each pass points XDG_DATA_HOME and XDG_CONFIG_HOME at its own folders.
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "folders the user had" : "empty folders");
        const fs::path folders = user.root() / (before ? "had" : "empty");
        fs::create_directories(folders / "data");
        fs::create_directories(folders / "config");
        user.setEnv("XDG_DATA_HOME", (folders / "data").string());
        user.setEnv("XDG_CONFIG_HOME", (folders / "config").string());
        const std::string ownLines = "[Default Applications]\ntext/plain=mine.desktop\n\n[Added Associations]\n"
                                     "application/x-kestrum-locked=mine.desktop;\n";
        if (before) {
            fs::create_directories(folders / "data/applications");
            std::ofstream(folders / "data/applications/mine.desktop") << "[Desktop Entry]\nName=Mine\n";
            std::ofstream(folders / "config/mimeapps.list") << ownLines;
        }
        // This snapshot is taken before installing, and the removal must bring the tree back to
        // exactly this.
        auto found = Tree(user.root());
        if (before) {
            // The database of the user's own entries, made again for what is left.
            found.insert("had/data/applications/mimeinfo.cache");
        }

        std::string output;
        // This run leaves out /quiet and captures the output, so the printed action lines can be
        // checked.
        ASSERT_EQ(test::RunCapturing({KESTRUM_MSIEXEC, "/i", package.string(), "/norestart"}, output), kMsiSuccess);
        EXPECT_NE(output.find("running " + (lib() / "kestrum").string() + " /addgrp /silent /"), std::string::npos)
            << output;
        // The placeholder must be expanded before any action is printed or run.
        EXPECT_EQ(output.find("[SourceDir]"), std::string::npos) << output;
        EXPECT_EQ(DefaultFor("application/x-kestrum-locked"), "kestrum-decrypt.desktop");

        ASSERT_EQ(RunMsiexec({"/x", kCodeB, "/quiet"}), kMsiSuccess);
        // The fake programs write the action log, so it is not part of what the installer must
        // leave behind.
        fs::remove(user.home() / "actions.log");
        EXPECT_EQ(Tree(user.root()), found);
        if (before) {
            EXPECT_EQ(ReadFile(folders / "config/mimeapps.list"), ownLines);
        }
    }
}

TEST_F(InstallerTest, ANewerVersionCarriesTheOldOnesSettingsAndOutlivesItsRemoval) {
    // The log is cleared after this install, so only the upgrade's own actions are counted.
    ASSERT_EQ(RunMsiexec({"/i", BuildPackage({kCodeA, "1.0.3"}, packages()).string(), "/quiet"}), kMsiSuccess);
    fs::remove(user.home() / "actions.log");
    ASSERT_EQ(RunMsiexec({"/i", BuildPackage({kCodeB, "7.3.0"}, packages()).string(), "/quiet"}), kMsiSuccess);
    auto log = ActionLog(user.home());
    // There are four lines: the save tool, the two commit actions, then restore. The old version's
    // remove action is not among them.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log.front(), "UpgradeTool /save");
    EXPECT_EQ(log.back(), "UpgradeTool /restore");

    // Removing the old version leaves the files both share and does not unregister the new one.
    fs::remove(user.home() / "actions.log");
    ASSERT_EQ(RunMsiexec({"/x", kCodeA, "/quiet"}), kMsiSuccess);
    // Removing the replaced version runs no actions at all, because the newer product still holds
    // the shared files.
    EXPECT_TRUE(ActionLog(user.home()).empty());
    EXPECT_EQ(ReadFile(lib() / "notes.txt"), "7.3.0");
    EXPECT_TRUE(fs::exists(bin() / "kestrum"));
    EXPECT_EQ(DefaultFor("application/x-kestrum-locked"), "kestrum-decrypt.desktop");
    EXPECT_EQ(MsiQueryProductState(kestrum::platform::FromUtf8(kCodeA)), kInstallStateUnknown);
    EXPECT_EQ(MsiQueryProductState(kestrum::platform::FromUtf8(kCodeB)), kInstallStateDefault);

    // A version outside the carried range is installed without the tool.
    fs::remove(user.home() / "actions.log");
    // The installed 7.3.0 lies above MaxVersion 1.1.2, so no UpgradeTool /save runs first.
    ASSERT_EQ(RunMsiexec({"/i", BuildPackage({"{11111111-2222-3333-4444-555555555555}", "7.4.0"}, packages()).string(),
                          "/quiet"}),
              kMsiSuccess);
    EXPECT_EQ(ActionLog(user.home()).front(), "kestrum /regist");
}

TEST_F(InstallerTest, AFailedActionFailsTheInstallationAfterEveryActionHasRun) {
    // One pass fails a commit action and the other fails the restore tool, through the variable
    // that each fake program compares its own command line against.
    for (const char* failing : {"kestrum /regist", "UpgradeTool /restore"}) {
        SCOPED_TRACE(failing);
        ASSERT_EQ(RunMsiexec({"/i", BuildPackage({kCodeA, "1.0.3"}, packages()).string(), "/quiet"}), kMsiSuccess);
        fs::remove(user.home() / "actions.log");
        user.setEnv("KESTRUM_TEST_FAILING_ACTION", failing);
        EXPECT_EQ(RunMsiexec({"/i", BuildPackage({kCodeB, "7.3.0"}, packages()).string(), "/quiet"}),
                  kMsiInstallFailure);
        // The variable is cleared so that the removals below and the next pass run with no failing
        // action.
        user.setEnv("KESTRUM_TEST_FAILING_ACTION", std::nullopt);
        // The user's settings are restored all the same, and what was put can be removed.
        const auto log = ActionLog(user.home());
        // There are still four lines, because a failing action did not stop the ones after it.
        ASSERT_EQ(log.size(), 4u);
        EXPECT_EQ(log[1], "kestrum /regist");
        EXPECT_EQ(log.back(), "UpgradeTool /restore");
        EXPECT_EQ(MsiQueryProductState(kestrum::platform::FromUtf8(kCodeB)), kInstallStateDefault);
        // Both products stay registered and can be removed, new first and then old, so the next
        // pass starts clean.
        EXPECT_EQ(RunMsiexec({"/x", kCodeB, "/quiet"}), kMsiSuccess);
        EXPECT_EQ(RunMsiexec({"/x", kCodeA, "/quiet"}), kMsiSuccess);
    }
}

TEST_F(InstallerTest, ResultsOfEveryWayItCanEnd) {
    const auto good = BuildPackage({kCodeB, "7.3.0"}, packages());
    TestPackage noManifestPackage{"{22222222-2222-3333-4444-555555555555}", "1.0"};
    // Without manifest.ini the archive still opens, so this case fails at install rather than at
    // opening the package.
    noManifestPackage.withManifest = false;
    const auto noManifest = BuildPackage(noManifestPackage, packages());
    std::ofstream(packages() / "garbage.msi") << "not a zip";

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int result;
    };
    const Case cases[] = {
        {"no_arguments", {}, kMsiInvalidCommandLine},
        {"unknown_switch", {"/i", good.string(), "/reboot"}, kMsiInvalidCommandLine},
        {"bad_product_code", {"/x", "{nope}"}, kMsiInvalidCommandLine},
        {"bad_autostart", {"/i", good.string(), "AUTOSTART=yes"}, kMsiInvalidCommandLine},
        {"missing_package", {"/i", (packages() / "missing.msi").string(), "/quiet"}, kMsiPackageOpenFailed},
        {"not_a_zip", {"/i", (packages() / "garbage.msi").string(), "/quiet"}, kMsiPackageOpenFailed},
        {"no_manifest", {"/i", noManifest.string(), "/quiet"}, kMsiInstallFailure},
        {"unknown_product", {"/x", "{33333333-2222-3333-4444-555555555555}"}, kMsiUnknownProduct},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunMsiexec(c.arguments), c.result) << c.name;
    }
    // No case got far enough to put any files in place.
    EXPECT_FALSE(fs::exists(lib()));

    {
        platform::NamedMutex other;
        // While another holder keeps the installer's mutex, a new run refuses to start.
        ASSERT_EQ(other.Create(u"KestrumInstaller", true), platform::MutexCreateResult::kCreated);
        EXPECT_EQ(RunMsiexec({"/i", good.string(), "/quiet"}), kMsiAlreadyRunning);
    }
    {
        platform::NamedMutex target;
        ASSERT_EQ(target.Create(u"KESTRUM_TARGET", true), platform::MutexCreateResult::kCreated);
        // While the KESTRUM_TARGET mutex is held, the install still succeeds but reports that a
        // restart is needed.
        EXPECT_EQ(RunMsiexec({"/i", good.string(), "/quiet"}), kMsiSuccessRebootRequired);
    }
}

TEST_F(InstallerTest, DataEntriesNeverReplaceTheUsersOwnFilesNorFollowALink) {
    const fs::path store = user.dataHome() / "Kestrum/kestrum.gid";
    const fs::path key = user.dataHome() / "kestrum-protect/user.key";
    for (const fs::path& file : {store, key}) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "the user's";
    }
    // These are two files the user already has and a path under kestrum-installer/products. A data
    // entry aimed at any of them must fail the whole install and leave the product unregistered.
    for (const char* path : {"Kestrum/kestrum.gid", "kestrum-protect/user.key", "kestrum-installer/products/x.ini"}) {
        SCOPED_TRACE(path);
        TestPackage hostile{kCodeB, "7.3.0"};
        hostile.moreData = {{path, "planted"}};
        EXPECT_EQ(RunMsiexec({"/i", BuildPackage(hostile, packages()).string(), "/quiet"}), kMsiInstallFailure);
        EXPECT_EQ(MsiQueryProductState(kestrum::platform::FromUtf8(kCodeB)), kInstallStateUnknown);
    }
    EXPECT_EQ(ReadFile(store), "the user's");
    EXPECT_EQ(ReadFile(key), "the user's");

    // A folder of the data folder made a link to elsewhere is not gone through.
    const fs::path elsewhere = user.home() / "elsewhere";
    fs::create_directories(elsewhere);
    // The package's desktop entry goes into applications, so the install must fail rather than
    // write through the link.
    fs::create_directory_symlink(elsewhere, user.dataHome() / "applications");
    EXPECT_EQ(RunMsiexec({"/i", BuildPackage({kCodeB, "7.3.0"}, packages()).string(), "/quiet"}), kMsiInstallFailure);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// The drop target's sign-in entry: in $XDG_CONFIG_HOME wherever it points, put and taken away as AUTOSTART
// says, and an entry of that name the user made stays theirs through installations and the removal.
TEST_F(InstallerTest, TheSignInEntryFollowsAutostartAndKeepsTheUsersOwn) {
    const fs::path config = user.root() / "config elsewhere";
    user.setEnv("XDG_CONFIG_HOME", config.string());
    const fs::path entry = config / "autostart/kestrum_target.desktop";
    TestPackage withEntry{kCodeB, "7.3.0"};
    withEntry.withAutostart = true;
    const std::string package = BuildPackage(withEntry, packages()).string();
    // symlink_status is used so that a dangling link at the entry path still counts as present.
    const auto present = [&] { return fs::exists(fs::symlink_status(entry)); };

    // A first installation starts it at sign-in; the removal takes the entry away.
    ASSERT_EQ(RunMsiexec({"/i", package, "/quiet"}), kMsiSuccess);
    const std::string text = ReadFile(entry);
    EXPECT_NE(text.find("\nExec=" + bin().string() + "/kestrum_target\n"), std::string::npos) << text;
    ASSERT_EQ(RunMsiexec({"/x", kCodeB, "/quiet"}), kMsiSuccess);
    EXPECT_FALSE(present());

    // AUTOSTART=0 takes away the entry an earlier installation put, and the next one keeps that choice.
    ASSERT_EQ(RunMsiexec({"/i", package, "/quiet"}), kMsiSuccess);
    ASSERT_TRUE(present());
    // AUTOSTART=0 is remembered: the plain install after it does not put the entry back, and only
    // AUTOSTART=1 does.
    ASSERT_EQ(RunMsiexec({"/i", package, "AUTOSTART=0", "/quiet"}), kMsiSuccess);
    EXPECT_FALSE(present());
    ASSERT_EQ(RunMsiexec({"/i", package, "/quiet"}), kMsiSuccess);
    EXPECT_FALSE(present());
    ASSERT_EQ(RunMsiexec({"/i", package, "AUTOSTART=1", "/quiet"}), kMsiSuccess);
    EXPECT_TRUE(present());
    ASSERT_EQ(RunMsiexec({"/x", kCodeB, "/quiet"}), kMsiSuccess);

    const fs::path elsewhere = user.root() / "my-entry.desktop";
    std::ofstream(elsewhere) << "[Desktop Entry]\nExec=/opt/mine/kestrum_target --later\n";
    // With the user's own file or link already at the entry path, neither AUTOSTART=1, AUTOSTART=0
    // nor the removal may replace or delete it, and a link's target stays untouched.
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a file");
        // The removal before took away the autostart folder it had made.
        fs::create_directories(entry.parent_path());
        if (link) {
            fs::create_symlink(elsewhere, entry);
        } else {
            std::ofstream(entry) << "the user's own";
        }
        ASSERT_EQ(RunMsiexec({"/i", package, "AUTOSTART=1", "/quiet"}), kMsiSuccess);
        ASSERT_EQ(RunMsiexec({"/i", package, "AUTOSTART=0", "/quiet"}), kMsiSuccess);
        ASSERT_EQ(RunMsiexec({"/x", kCodeB, "/quiet"}), kMsiSuccess);
        EXPECT_EQ(fs::is_symlink(entry), link);
        EXPECT_EQ(ReadFile(entry),
                  link ? "[Desktop Entry]\nExec=/opt/mine/kestrum_target --later\n" : "the user's own");
        fs::remove(entry);
    }
    EXPECT_EQ(ReadFile(elsewhere), "[Desktop Entry]\nExec=/opt/mine/kestrum_target --later\n");
}

TEST_F(InstallerTest, ThePackageOfThisBuildInstallsWithWorkingAssociations) {
    // Uses the real package from this build rather than BuildPackage, so the real launchers,
    // associations and icons are checked.
    ASSERT_EQ(RunMsiexec({"/i", KESTRUM_BUILT_PACKAGE, "/norestart", "/quiet"}), kMsiSuccess);
    std::string type;
    std::ofstream(user.root() / "a.kvt") << "x";
    test::RunCapturing({"xdg-mime", "query", "filetype", (user.root() / "a.kvt").string()}, type);
    // xdg-mime resolves the .kvt extension through the mime data this install put in place.
    EXPECT_EQ(type, "application/x-kestrum-locked\n");
    EXPECT_EQ(DefaultFor("application/x-kestrum-locked"), "kestrum-decrypt.desktop");
    EXPECT_EQ(DefaultFor("application/x-kestrum-locked-folder"), "kestrum-decrypt.desktop");
    EXPECT_EQ(DefaultFor("application/x-kestrum-member-key"), "kestrum-addgrp.desktop");
    EXPECT_EQ(DefaultFor("application/x-kestrum-skin"), "kestrum-addtgt.desktop");
    const std::string tempView = ReadFile(user.dataHome() / "applications/kestrum-tempview.desktop");
    EXPECT_NE(tempView.find("/tempview %f"), std::string::npos);
    EXPECT_TRUE(fs::exists(bin() / "kestrum-msiexec"));
    EXPECT_TRUE(fs::exists(lib() / "KestrumUpdateTool"));
    // The drop target has a menu entry, and the entries and file types have the product's icon.
    const std::string menuEntry = ReadFile(user.dataHome() / "applications/kestrum_target.desktop");
    EXPECT_NE(menuEntry.find("Exec=" + bin().string() + "/kestrum_target\n"), std::string::npos) << menuEntry;
    EXPECT_NE(menuEntry.find("Icon=kestrum\n"), std::string::npos);
    EXPECT_EQ(menuEntry.find("NoDisplay"), std::string::npos);
    EXPECT_NE(tempView.find("Icon=kestrum\n"), std::string::npos);
    const fs::path icons = user.dataHome() / "icons/hicolor";
    for (const char* icon :
         {"48x48/apps/kestrum.png", "16x16/mimetypes/application-x-kestrum-locked.png",
          "256x256/mimetypes/application-x-kestrum-member-key.png", "32x32/mimetypes/application-x-kestrum-skin.png",
          "48x48/mimetypes/application-x-kestrum-locked-folder.png"}) {
        EXPECT_TRUE(fs::is_regular_file(icons / icon)) << icon;
    }
    // The installation's /addtgt /silent put the package's skin in place for the drop target.
    EXPECT_TRUE(fs::exists(user.dataHome() / "Kestrum/Target/default.tgt"));
    // And the drop target starts at sign-in.
    const fs::path signIn = user.configHome() / "autostart/kestrum_target.desktop";
    const std::string autostart = ReadFile(signIn);
    EXPECT_NE(autostart.find("\nExec=" + bin().string() + "/kestrum_target\n"), std::string::npos) << autostart;
    EXPECT_NE(autostart.find("\nX-GNOME-Autostart-enabled=true\n"), std::string::npos);
    ASSERT_EQ(RunMsiexec({"/x", "{C6E2A0D4-7F31-4B8E-A5D9-3E17B2C84F60}", "/quiet"}), kMsiSuccess);
    EXPECT_FALSE(fs::exists(lib()));
    EXPECT_FALSE(fs::exists(signIn));
    // The four defaults went with it, and so did the list they were the only lines of.
    EXPECT_FALSE(fs::exists(user.configHome() / "mimeapps.list"));
}

} // namespace
} // namespace kestrum::update
