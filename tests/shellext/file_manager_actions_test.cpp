// The file managers' actions: their text for a host path that needs quoting, their modes, their removal,
// and a failed write that takes the whole registration back.
#include "shellext/file_manager_actions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/fault_injection.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "shellext/registration.h"
#include "tests/core/path_list/list_test_files.h"
#include "tests/shellext/shellext_fixture.h"

namespace kestrum::shellext {
namespace {

namespace fs = std::filesystem;

// Each test starts with English names and an existing Classes key; the helpers give the three
// action files under the user's data folder.
class FileManagerActionsTest : public test::FreshUserTest {
protected:
    // Software\Classes is there in every user's hive; the registration keeps it.
    void SetUp() override {
        user.setEnv("LANGUAGE", "en");
        EXPECT_EQ(platform::CreateKey(kClassesKey), platform::RegistryResult::kSuccess);
    }
    fs::path ServiceMenu() const { return user.dataHome() / "kio/servicemenus/kestrum730-lock.desktop"; }
    fs::path NemoAction() const { return user.dataHome() / "nemo/actions/kestrum730-lock.nemo_action"; }
    fs::path Script(const char* name = "Lock by Kestrum 730") const {
        return user.dataHome() / "nautilus/scripts" / name;
    }
    std::vector<fs::path> All() const { return {ServiceMenu(), NemoAction(), Script()}; }
};

TEST_F(FileManagerActionsTest, EachFileManagerGetsItsFormWithTheHostQuoted) {
    // The host folder contains a blank, $, ' and ", so each format's quoting is exercised; each
    // action runs kestrum-shellhost from the library's folder.
    ASSERT_EQ(RegisterServer(u"/opt/k a$'b\"/libKestrumExtension.so"), platform::com::S_OK);
    const std::string serviceMenu = test::ReadFileBytes(ServiceMenu());
    EXPECT_NE(serviceMenu.find("MimeType=all/all;\n"), std::string::npos);
    EXPECT_NE(serviceMenu.find("Name=Lock by Kestrum 730\nName[ja]=Kestrum 730\u3067\u30ed\u30c3\u30af\n"),
              std::string::npos)
        << serviceMenu;
    // In the desktop entry, Exec is double-quoted, and the backslashes before $ and " are doubled
    // in the file.
    EXPECT_NE(serviceMenu.find("Exec=\"/opt/k a\\\\$'b\\\\\"/kestrum-shellhost\" -- %F\n"), std::string::npos)
        << serviceMenu;
    const std::string nemo = test::ReadFileBytes(NemoAction());
    // Nemo gets single quotes, with the embedded ' written as '\'' and its backslash doubled;
    // Quote=double passes the selected files as separate words.
    EXPECT_NE(nemo.find("Exec='/opt/k a$'\\\\''b\"/kestrum-shellhost' -- %F\n"), std::string::npos) << nemo;
    EXPECT_NE(nemo.find("Quote=double\n"), std::string::npos);
    // The script uses plain shell single-quoting and passes every selected file on with "$@".
    EXPECT_EQ(test::ReadFileBytes(Script()), "#!/bin/sh\nexec '/opt/k a$'\\''b\"/kestrum-shellhost' -- \"$@\"\n");
    // The service menu and the script must be executable (0755); the Nemo action only needs 0644.
    for (const auto& [path, mode] : {std::pair{ServiceMenu(), 0755}, {NemoAction(), 0644}, {Script(), 0755}}) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, static_cast<mode_t>(mode)) << path;
    }
    UnregisterServer();
    for (const auto& path : All()) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
}

TEST_F(FileManagerActionsTest, ScriptIsNamedInTheUsersLanguageAndRemovedInEither) {
    user.setEnv("LANGUAGE", "ja");
    ASSERT_EQ(RegisterServer(u"/opt/k/libKestrumExtension.so"), platform::com::S_OK);
    // The script's file name follows LANGUAGE at registration time; removal under English still
    // finds the Japanese name.
    const fs::path japanese = Script("Kestrum 730\u3067\u30ed\u30c3\u30af");
    EXPECT_TRUE(fs::exists(japanese));
    user.setEnv("LANGUAGE", "en");
    UnregisterServer();
    EXPECT_FALSE(fs::exists(japanese));
}

TEST_F(FileManagerActionsTest, ALinkInTheWayIsReplacedNotWrittenThrough) {
    const fs::path target = user.home() / "target.txt";
    test::WriteFileBytes(target, "keep");
    fs::create_directories(Script().parent_path());
    // A symlink sits where the script goes; registration must replace it with a file and leave
    // "keep" in its target.
    fs::create_symlink(target, Script());
    ASSERT_EQ(RegisterServer(u"/opt/k/libKestrumExtension.so"), platform::com::S_OK);
    EXPECT_EQ(test::ReadFileBytes(target), "keep");
    EXPECT_FALSE(fs::is_symlink(Script()));
    UnregisterServer();
    EXPECT_EQ(test::ReadFileBytes(target), "keep");
}

TEST_F(FileManagerActionsTest, AFolderOnTheWayThatIsALinkIsNeverFollowed) {
    const fs::path elsewhere = user.home() / "elsewhere";
    fs::create_directories(elsewhere);
    for (const fs::path& folder : {NemoAction().parent_path(), Script().parent_path()}) {
        SCOPED_TRACE(folder.string());
        // Both folders are cleared first, so each round has exactly one linked folder on the way.
        fs::remove_all(user.dataHome() / "nemo");
        fs::remove_all(user.dataHome() / "nautilus");
        fs::create_directories(folder.parent_path());
        fs::create_directory_symlink(elsewhere, folder);
        // Registration fails when a folder on the way is a link, and nothing is written into the
        // folder it points to.
        EXPECT_EQ(RegisterServer(u"/opt/k/libKestrumExtension.so"), platform::com::E_UNEXPECTED);
        EXPECT_TRUE(fs::is_empty(elsewhere));
    }
    // Nor does the removal follow one to a file of that name.
    test::WriteFileBytes(elsewhere / "Lock by Kestrum 730", "keep");
    // The scripts folder is still a link after the last round; removal must not delete the file of
    // the script's name behind it.
    UnregisterServer();
    EXPECT_EQ(test::ReadFileBytes(elsewhere / "Lock by Kestrum 730"), "keep");
}

TEST_F(FileManagerActionsTest, AFailedWriteOfAnyActionTakesTheRegistrationBack) {
    const auto before = test::DumpHive();
    std::uint64_t offset = 0;
    // The fault point moves on by each action's text size in turn, so each round places the write
    // failure at a different summed offset.
    for (const auto& action : FileManagerActions(u"/opt/k/kestrum-shellhost")) {
        {
            platform::ScopedFault fault(platform::FaultPoint::Write, offset);
            EXPECT_EQ(RegisterServer(u"/opt/k/libKestrumExtension.so"), platform::com::E_UNEXPECTED)
                << platform::ToUtf8(action.path);
        }
        // After any failed write the registry is exactly as before, and no action file remains.
        EXPECT_EQ(test::DumpHive(), before);
        for (const auto& path : All()) {
            EXPECT_FALSE(fs::exists(path)) << path;
        }
        offset += action.text.size();
    }
    // A line break in the host path yields no actions, and registration fails without changing the
    // registry.
    EXPECT_TRUE(FileManagerActions(u"/opt/k\n/kestrum-shellhost").empty());
    EXPECT_EQ(RegisterServer(u"/opt/k\n/libKestrumExtension.so"), platform::com::E_UNEXPECTED);
    EXPECT_EQ(test::DumpHive(), before);
}

} // namespace
} // namespace kestrum::shellext
