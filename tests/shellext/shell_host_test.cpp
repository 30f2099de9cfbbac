// kestrum-shellhost end to end: the real handler library registered in the hive, loaded by the host,
// and a fake kestrum at Default exePath that records how the lock command started it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/command_line/command_line_info.h"
#include "app/command_line/tokenizer.h"
#include "core/tempview/child_process.h"
#include "platform/com/interfaces.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "shellext/registration.h"
#include "shellext/shellhost/shell_host.h"
#include "tests/core/path_list/list_test_files.h"
#include "tests/shellext/shellext_fixture.h"

namespace kestrum::shellext {
namespace {

namespace fs = std::filesystem;

// File managers run their actions inside a desktop session; the fake kestrum needs no real display.
class DisplaySet {
public:
    // Saves and unsets all three display variables, then sets only DISPLAY when one is given, so a
    // null display leaves none of them. old_ keeps one slot per name, in kNames order.
    explicit DisplaySet(const char* display) {
        for (const char* name : kNames) {
            const char* old = std::getenv(name);
            old_.push_back(old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            ::unsetenv(name);
        }
        if (display != nullptr) {
            ::setenv("DISPLAY", display, 1);
        }
    }
    ~DisplaySet() {
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            // Puts each variable back to its saved value and unsets those that were absent.
            old_[i] ? ::setenv(kNames[i], old_[i]->c_str(), 1) : ::unsetenv(kNames[i]);
        }
    }
    DisplaySet(const DisplaySet&) = delete;
    DisplaySet& operator=(const DisplaySet&) = delete;

private:
    static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::vector<std::optional<std::string>> old_;
};

// Runs the built host with the given arguments under that display setup and returns only its exit
// code, which the tests match against the kHost results.
int RunHost(const std::vector<std::string>& arguments, const char* display = ":0") {
    const DisplaySet session(display);
    std::vector<std::string> argv{KESTRUM_SHELL_HOST};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return core::RunAndCapture(argv).exitCode;
}

class ShellHostTest : public test::ShellExtTest {
protected:
    // Registered as the installer's /regist does it: through the library's own export.
    void RegisterTheLibrary() {
        void* library = ::dlopen(KESTRUM_EXTENSION_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr);
        const auto registerServer =
            reinterpret_cast<platform::com::DllRegisterServerFunction>(::dlsym(library, "DllRegisterServer"));
        // No path is passed, so the export registers where the library itself lives; the
        // registration stays in the hive after dlclose.
        ASSERT_EQ(registerServer(), platform::com::S_OK);
        ::dlclose(library);
    }

    // Creates a small file in the user's home and returns its full path; the name may hold spaces,
    // quotes or a line break.
    fs::path MakeFile(const std::string& name) {
        const fs::path path = user.home() / name;
        std::ofstream(path) << "plain";
        return path;
    }
};

TEST_F(ShellHostTest, LockVerbStartsKestrumOnTheSelection) {
    RegisterTheLibrary();
    const fs::path first = MakeFile("a b.txt");
    const fs::path folder = user.home() / "folder";
    fs::create_directories(folder);
    ASSERT_EQ(RunHost({first.string(), folder.string()}), kHostInvoked);

    // The fake records exactly three arguments, with /encrypt first and the list file third.
    const auto argv = test::WaitForFakeKestrum(kestrumFolder());
    ASSERT_EQ(argv.size(), 3u);
    EXPECT_EQ(argv[0], "/encrypt");
    const fs::path list = argv[2];
    // The fake copies the list and then deletes it, so it must be gone here. The copy is written
    // back to that path so ParseArguments, given argv[2], can read the items.
    EXPECT_FALSE(fs::exists(list));
    test::WriteFileBytes(list, test::ReadFileBytes(kestrumFolder() / "list.copy"));
    app::CKestrumCommandLineInfo info;
    std::vector<std::u16string> arguments;
    for (const auto& argument : argv) {
        arguments.push_back(platform::FromUtf8(argument));
    }
    app::ParseArguments(info, arguments);
    EXPECT_EQ(info.command, app::kCommandEncrypt);
    EXPECT_EQ(info.pathList,
              (std::vector<std::u16string>{platform::FromUtf8(first.string()), platform::FromUtf8(folder.string())}));
}

TEST_F(ShellHostTest, EachWayTheCommandCannotRunHasItsOwnResult) {
    const fs::path file = MakeFile("a.txt");
    // The results in order: no arguments is a usage error, and before registration no handler is
    // found.
    EXPECT_EQ(RunHost({}), kHostUsage);
    EXPECT_EQ(RunHost({file.string()}), kHostNoHandler);

    RegisterTheLibrary();
    // KstOpen names no command the handler offers, so the host answers kHostNoCommand.
    EXPECT_EQ(RunHost({"--verb", "KstOpen", file.string()}), kHostNoCommand);
    // A sole item whose name holds a line break, and then an empty exePath, both end in
    // kHostCommandFailed. Neither may leave a list in the private temp folder.
    EXPECT_EQ(RunHost({MakeFile("line\nbreak").string()}), kHostCommandFailed);
    EXPECT_TRUE(platform::WriteProfileString(u"Default", u"exePath", u""));
    EXPECT_EQ(RunHost({file.string()}), kHostCommandFailed);
    EXPECT_TRUE(test::TempFolderEntries().empty());

    // Pointing InprocServer32 at a library that does not exist gives kHostNoLibrary. After
    // unregistering the host again finds no handler, and the fake never ran at any point.
    EXPECT_EQ(
        platform::SetStringValue(u"Software\\Classes\\CLSID\\{3F7D2A91-6C4B-4E85-A1D3-0B9E5C7F2846}\\InprocServer32",
                                 u"", platform::FromUtf8((user.home() / "gone.so").string())),
        platform::RegistryResult::kSuccess);
    EXPECT_EQ(RunHost({file.string()}), kHostNoLibrary);
    UnregisterServer();
    EXPECT_EQ(RunHost({file.string()}), kHostNoHandler);
    EXPECT_FALSE(fs::exists(kestrumFolder() / "argv.txt"));
}

TEST_F(ShellHostTest, WithoutADisplayNothingStartsAndNoListIsLeft) {
    RegisterTheLibrary();
    // With no display variable at all, the host stops before starting anything and leaves no list
    // behind.
    EXPECT_EQ(RunHost({MakeFile("a.txt").string()}, nullptr), kHostNoDisplay);
    EXPECT_TRUE(test::TempFolderEntries().empty());
    EXPECT_FALSE(fs::exists(kestrumFolder() / "argv.txt"));
}

TEST_F(ShellHostTest, ANameThatCannotTravelIsSaidAndTheOthersAreLocked) {
    RegisterTheLibrary();
    const fs::path kept = MakeFile("kept.txt");
    // The name with a double quote is left out and reported as kHostItemsLeftOut, while kept.txt
    // is still sent to the fake.
    ASSERT_EQ(RunHost({kept.string(), MakeFile("quoted\"").string()}), kHostItemsLeftOut);
    ASSERT_EQ(test::WaitForFakeKestrum(kestrumFolder()).size(), 3u);
    // The list holds one UTF-16 line per item: the path in double quotes, ended by CRLF.
    EXPECT_EQ(test::ReadFileBytes(kestrumFolder() / "list.copy"),
              test::Utf16Bytes(u"\"" + platform::FromUtf8(kept.string()) + u"\"\r\n"));
}

std::string ExecLine(const fs::path& actionFile) {
    const std::string text = test::ReadFileBytes(actionFile);
    // Six is the length of a newline plus Exec=, so value is the rest of the Exec line up to its
    // newline.
    const auto start = text.find("\nExec=") + 6;
    std::string value = text.substr(start, text.find('\n', start) - start);
    // The key-file layer: the actions escape nothing but backslashes.
    for (std::size_t at = value.find("\\\\"); at != std::string::npos; at = value.find("\\\\", at + 1)) {
        // Turns each doubled backslash into one. The search resumes after the kept backslash, so
        // four backslashes become two, not one.
        value.erase(at, 1);
    }
    return value;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // Replaces only the first occurrence, which must be present.
    return text.replace(text.find(from), from.size(), to);
}

// Each file manager's own way of running its action, for a host installed in a folder whose name needs
// quoting, ends in Kestrum's lock command on the chosen file.
TEST_F(ShellHostTest, EveryFileManagersActionRunsTheLockCommand) {
    // The folder name holds a space, a $HOME expansion and a single quote; each one breaks a
    // command line that quotes the host's path wrongly.
    const fs::path installed = user.home() / "k app $HOME 'x";
    fs::create_directories(installed);
    fs::copy_file(KESTRUM_EXTENSION_LIBRARY, installed / "libKestrumExtension.so");
    fs::copy_file(KESTRUM_SHELL_HOST, installed / "kestrum-shellhost");
    void* library = ::dlopen((installed / "libKestrumExtension.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    // Registration through the copy's export points at the copy. The three action files read below
    // are in the user's data home after it.
    ASSERT_EQ(reinterpret_cast<platform::com::DllRegisterServerFunction>(::dlsym(library, "DllRegisterServer"))(),
              platform::com::S_OK);
    ::dlclose(library);

    const fs::path file = MakeFile("chosen one.txt");
    const fs::path actions = user.dataHome();
    // Dolphin quotes each item as one shell word, Nemo with Quote=double in double quotes.
    const std::string singleQuoted = "'" + file.string() + "'";
    const std::string doubleQuoted = "\"" + file.string() + "\"";
    // Dolphin and Nemo run their Exec line through sh -c with %F replaced by the quoted path;
    // Nautilus runs its script directly, with the full path as its one argument.
    const struct {
        const char* name;
        std::vector<std::string> command;
    } managers[] = {
        {"Dolphin",
         {"/bin/sh", "-c",
          Replace(ExecLine(actions / "kio/servicemenus/kestrum730-lock.desktop"), "%F", singleQuoted)}},
        {"Nemo",
         {"/bin/sh", "-c",
          Replace(ExecLine(actions / "nemo/actions/kestrum730-lock.nemo_action"), "%F", doubleQuoted)}},
        {"Nautilus", {(actions / "nautilus/scripts/Lock by Kestrum 730").string(), file.string()}},
    };
    const DisplaySet session(":0");
    for (const auto& manager : managers) {
        // Removing the previous record makes the wait below see only this manager's run.
        fs::remove(kestrumFolder() / "argv.txt");
        EXPECT_EQ(core::RunAndCapture(manager.command).exitCode, 0) << manager.name;
        const auto argv = test::WaitForFakeKestrum(kestrumFolder());
        ASSERT_EQ(argv.size(), 3u) << manager.name;
        EXPECT_EQ(test::ReadFileBytes(kestrumFolder() / "list.copy"),
                  test::Utf16Bytes(u"\"" + platform::FromUtf8(file.string()) + u"\"\r\n"))
            << manager.name;
    }
}

// Nautilus hands a script the bare names of the selection, run in their folder: names that look like the
// host's options are still the items.
TEST_F(ShellHostTest, SelectedNamesThatLookLikeOptionsAreItems) {
    RegisterTheLibrary();
    MakeFile("--verb");
    MakeFile("KstOpen");
    const DisplaySet session(":0");
    const std::string script = (user.dataHome() / "nautilus/scripts/Lock by Kestrum 730").string();
    // $0 is sh, $1 the home folder and $2 the script. The script runs in home with the bare names
    // --verb and KstOpen, and both must reach the list as full paths, in that order.
    ASSERT_EQ(core::RunAndCapture(
                  {"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" --verb KstOpen", "sh", user.home().string(), script})
                  .exitCode,
              kHostInvoked);
    ASSERT_EQ(test::WaitForFakeKestrum(kestrumFolder()).size(), 3u);
    EXPECT_EQ(test::ReadFileBytes(kestrumFolder() / "list.copy"),
              test::Utf16Bytes(u"\"" + platform::FromUtf8((user.home() / "--verb").string()) + u"\"\r\n\"" +
                               platform::FromUtf8((user.home() / "KstOpen").string()) + u"\"\r\n"));
}

} // namespace
} // namespace kestrum::shellext
