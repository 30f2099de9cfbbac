/*
 * Checks where the platform folders resolve and how they are made. Data and config homes come from
 * XDG variables, with home-relative defaults. The desktop comes from user-dirs.dirs or
 * XDG_DESKTOP_DIR. Private temp and runtime folders go under the runtime dir, or under the user's
 * cache folder when it is missing. Each folder made gets mode 0700, and a link, a file, another
 * owner's folder or a missing parent is refused.
 */
#include "platform/folders.h"
#include "platform/text.h"
#include "tests/support/fresh_user.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrum::platform {
namespace {

namespace fs = std::filesystem;
using FoldersTest = test::FreshUserTest;

std::u16string U16(const fs::path& path) {
    return FromUtf8(path.string());
}

// lstat reports a symlink's own mode rather than its target's. 07777 keeps the setuid, setgid and
// sticky bits, so an extra bit fails a 0700 check. A missing path gives 0.
unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(FoldersTest, XdgFoldersComeFromTheEnvironmentWithHomeDefaults) {
    EXPECT_EQ(AppDataFolder(), U16(user.dataHome()));
    EXPECT_EQ(KestrumDataFolder(), U16(user.dataHome() / "Kestrum"));
    EXPECT_EQ(ConfigFolder(), U16(user.configHome()));
    EXPECT_EQ(HomeFolder(), U16(user.home()));

    // Unset or relative values fall back to the home folder, and a missing folder is made.
    user.setEnv("XDG_DATA_HOME", std::nullopt);
    // A relative XDG_CONFIG_HOME counts as unset, so config falls back to $HOME/.config.
    user.setEnv("XDG_CONFIG_HOME", "relative/config");
    user.setEnv("HOME", (user.root() / "other").string());
    fs::create_directory(user.root() / "other");
    // With XDG_DATA_HOME unset, the data home is .local/share under the changed HOME, and it is
    // created.
    EXPECT_EQ(AppDataFolder(), U16(user.root() / "other/.local/share"));
    EXPECT_TRUE(fs::is_directory(user.root() / "other/.local/share"));
    EXPECT_EQ(ConfigFolder(), U16(user.root() / "other/.config"));
    // The config folder made by the fallback gets mode 0700.
    EXPECT_EQ(ModeOf(user.root() / "other/.config"), 0700u);
}

TEST_F(FoldersTest, DesktopFollowsUserDirsFile) {
    const std::string home = user.home().string();
    struct Case {
        const char* file; // nullptr: no file
        std::string desktop;
    } cases[] = {
        {nullptr, home + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", home + "/Schreibtisch"},
        {"# xdg-user-dirs\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\n  XDG_DESKTOP_DIR = \"/data/desk/\"\n", "/data/desk"},
        {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\n", home + "/My \"Desk\""},
        {"XDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n", home + "/デスクトップ"},
        {"XDG_DESKTOP_DIR=\"relative/desk\"\n", home + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOMEX/desk\"\n", home + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", home + "/b"},
        {"XDG_DESKTOP_DIR=\"$HOME/\"\n", home},
        {"XDG_DESKTOP_DIR=\"$HOME/unclosed\n", home + "/Desktop"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", home + "/Desktop"},
    };
    // The cases show that $HOME expands only as a whole word, so $HOMEX does not. Comments and
    // spaces around = are allowed, a trailing slash is dropped, escaped quotes are kept and a
    // later line wins. Relative, unclosed or absent entries fall back to $HOME/Desktop.
    const fs::path file = user.configHome() / "user-dirs.dirs";
    for (const auto& c : cases) {
        // The file is removed each round so that the no-file case sees nothing left from an
        // earlier one.
        fs::remove(file);
        if (c.file != nullptr) {
            std::ofstream(file) << c.file;
        }
        EXPECT_EQ(DesktopFolder(), FromUtf8(c.desktop)) << (c.file ? c.file : "(no file)");
    }

    user.setEnv("XDG_DESKTOP_DIR", "/from/environment");
    // The environment variable wins over the file, which still holds the last case.
    EXPECT_EQ(DesktopFolder(), u"/from/environment");
}

TEST_F(FoldersTest, PrivateFoldersAreMadePrivateInTheRuntimeFolder) {
    // Both kestrum-tmp and kestrum sit directly in the runtime dir.
    const fs::path temp = user.runtimeDir() / "kestrum-tmp";
    EXPECT_EQ(PrivateTempFolder(), U16(temp));
    EXPECT_EQ(ModeOf(temp), 0700u);
    EXPECT_EQ(RuntimeFolder(), U16(user.runtimeDir() / "kestrum"));
    EXPECT_EQ(ModeOf(user.runtimeDir() / "kestrum"), 0700u);

    // A folder that others may read is narrowed again.
    chmod(temp.c_str(), 0755);
    // Each call narrows a widened mode back to 0700, not only the call that made the folder.
    EXPECT_EQ(PrivateTempFolder(), U16(temp));
    EXPECT_EQ(ModeOf(temp), 0700u);
}

// Another user can make any name in the shared temporary folder first; the user's own cache folder is out of
// their reach.
TEST_F(FoldersTest, WithoutARuntimeFolderTheUsersCacheFolderHoldsThem) {
    // Folders with each prefix plus the uid are planted world-writable in the temp dir, and none
    // of the results below may be them.
    const std::string uid = std::to_string(geteuid());
    for (const char* planted : {"kestrum-", "kestrum-run-"}) {
        fs::create_directory(user.tmpDir() / (planted + uid));
        chmod((user.tmpDir() / (planted + uid)).c_str(), 0777);
    }
    // XDG_CACHE_HOME is tried unset, defaulting to $HOME/.cache, and set. XDG_RUNTIME_DIR is tried
    // unset and pointing at a missing path. In every combination, tmp and run go under the cache's
    // kestrum folder.
    for (const std::optional<std::string>& cacheHome :
         {std::optional<std::string>(), std::optional<std::string>((user.root() / "cache").string())}) {
        user.setEnv("XDG_CACHE_HOME", cacheHome);
        const fs::path own = cacheHome ? fs::path(*cacheHome) / "kestrum" : user.home() / ".cache/kestrum";
        for (const std::optional<std::string>& runtime :
             {std::optional<std::string>(), std::optional<std::string>((user.root() / "missing").string())}) {
            user.setEnv("XDG_RUNTIME_DIR", runtime);
            EXPECT_EQ(PrivateTempFolder(), U16(own / "tmp"));
            EXPECT_EQ(RuntimeFolder(), U16(own / "run"));
            for (const fs::path& folder : {own, own / "tmp", own / "run"}) {
                EXPECT_EQ(ModeOf(folder), 0700u) << folder;
            }
        }
    }
}

TEST_F(FoldersTest, APrivateFolderThatIsNotOursIsRefused) {
    const fs::path temp = user.runtimeDir() / "kestrum-tmp";
    const fs::path elsewhere = user.root() / "elsewhere";
    fs::create_directory(elsewhere);
    chmod(elsewhere.c_str(), 0755);

    // A symlink in kestrum-tmp's place points at a 0755 folder, so following it would widen what
    // the folder exposes.
    fs::create_directory_symlink(elsewhere, temp);
    EXPECT_EQ(PrivateTempFolder(), u"");
    EXPECT_EQ(ModeOf(elsewhere), 0755u); // the link's target is left alone
    fs::remove(temp);

    std::ofstream(temp) << "not a folder";
    // A plain file in the folder's place is refused too.
    EXPECT_EQ(PrivateTempFolder(), u"");
    fs::remove(temp);

    if (geteuid() == 0) { // only root can give a folder to someone else
        fs::create_directory(temp);
        ASSERT_EQ(chown(temp.c_str(), 54321, 54321), 0);
        // A folder owned by another uid is refused both by PrivateTempFolder and by
        // EnsurePrivateFolder called directly.
        EXPECT_EQ(PrivateTempFolder(), u"");
        EXPECT_FALSE(EnsurePrivateFolder(U16(temp)));
    }

    // EnsurePrivateFolder fails when the parent folder does not exist.
    EXPECT_FALSE(EnsurePrivateFolder(U16(user.root() / "no/such/parent")));
}

TEST(ProgramFolder, IsTheFolderOfTheRunningProgram) {
    // The expected value is the fully resolved program path, so ProgramFolder must match it after
    // links are resolved.
    EXPECT_EQ(ProgramFolder(), FromUtf8(fs::canonical("/proc/self/exe").parent_path().string()));
}

} // namespace
} // namespace kestrum::platform
