/*
 * Builds test packages and runs the installer for the installer tests. BuildPackage lays out a
 * stage folder holding fake launcher scripts, a notes file with the version, the upgrade tool,
 * desktop data copied from the source tree and a manifest.ini naming them, then zips the stage
 * into <productCode>.msi. The fake programs append their command line to $HOME/actions.log, which
 * ActionLog reads back, and exit 1 when that line equals KESTRUM_TEST_FAILING_ACTION. RunCapturing
 * runs a quoted command through the shell, and RunMsiexec maps its exit status to an MSI result.
 */
#include "tests/update/support/package_builder.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/archive/archive_writer.h"
#include "platform/text.h"
#include "update/common/msi_exit_codes.h"

namespace kestrum::update::test {

namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, and gives program files mode 0700 so they can run.
void Write(const fs::path& path, const std::string& text, bool program = false) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    if (program) {
        fs::permissions(path, fs::perms::owner_all);
    }
}

// The logged line and the compared string are both "name $*", so setting the variable to a line
// seen in the log fails exactly that action.
std::string FakeProgram(const std::string& name) {
    return "#!/bin/sh\necho \"" + name +
           " $*\" >> \"$HOME/actions.log\"\n"
           "[ \"" +
           name + " $*\" = \"$KESTRUM_TEST_FAILING_ACTION\" ] && exit 1\nexit 0\n";
}

// Wraps the word in single quotes for the shell and turns each quote inside into '\'', so it's
// becomes 'it'\''s'.
std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

} // namespace

fs::path BuildPackage(const TestPackage& package, const fs::path& folder) {
    const fs::path stage = folder / (package.productCode + ".stage");
    // The stage is removed first, so leftovers from an earlier build of the same product code
    // don't end up in the archive.
    fs::remove_all(stage);
    std::string manifest = "[Product]\nName=Kestrum 730\nProductCode=" + package.productCode +
                           "\nUpgradeCode=" + package.upgradeCode + "\nVersion=" + package.version +
                           "\n[Upgrade]\nMinVersion=1.0.3\nMaxVersion=1.1.2\n"
                           "ConfSaveWhenUpdate=[SourceDir]/UpgradeTool /save\n"
                           "ConfRestoreWhenUpdate=[SourceDir]/UpgradeTool /restore\n[Files]\n";
    // Files are numbered in one sequence, 1, 2 and so on: each launcher first, then notes.txt.
    int index = 0;
    for (const auto& name : package.launchers) {
        Write(stage / "lib" / name, FakeProgram(name), true);
        manifest += std::to_string(++index) + "=launcher " + name + "\n";
    }
    Write(stage / "lib/notes.txt", package.version);
    manifest += std::to_string(++index) + "=file notes.txt\n";
    Write(stage / "UpgradeTool", FakeProgram("UpgradeTool"), true);
    const fs::path desktop = fs::path(KESTRUM_SOURCE_DIR) / "resources/desktop";
    fs::create_directories(stage / "share/applications");
    fs::create_directories(stage / "share/mime/packages");
    fs::copy_file(desktop / "kestrum-decrypt.desktop", stage / "share/applications/kestrum-decrypt.desktop");
    fs::copy_file(desktop / "kestrum-mime.xml", stage / "share/mime/packages/kestrum-mime.xml");
    manifest += "[Data]\n1=applications/kestrum-decrypt.desktop\n2=mime/packages/kestrum-mime.xml\n";
    // Data numbering continues after the two fixed entries, so the first moreData entry is 3.
    index = 2;
    for (const auto& [path, text] : package.moreData) {
        Write(stage / "share" / path, text);
        manifest += std::to_string(++index) + "=" + path + "\n";
    }
    if (package.withAutostart) {
        fs::create_directories(stage / "autostart");
        fs::copy_file(desktop / "autostart/kestrum_target.desktop", stage / "autostart/kestrum_target.desktop");
        manifest += "[Autostart]\n1=kestrum_target.desktop\n";
    }
    manifest += "[Defaults]\n1=application/x-kestrum-locked kestrum-decrypt.desktop\n"
                "[CommitActions]\n1=kestrum /regist\n2=kestrum /addgrp /silent [SourceDir]/default.tam\n"
                "[RemoveActions]\n1=kestrum /unregist\n";
    // Without a manifest the stage is still zipped, giving a valid archive that lacks
    // manifest.ini.
    if (package.withManifest) {
        Write(stage / "manifest.ini", manifest);
    }

    const fs::path out = folder / (package.productCode + ".msi");
    core::ArchiveWriter writer;
    EXPECT_EQ(writer.Create(platform::FromUtf8(out.string())), core::ArchiveResult::Ok);
    for (const auto& entry : fs::recursive_directory_iterator(stage)) {
        // generic_string gives '/' separators, and folders get a trailing '/' in their archive
        // entry names.
        const auto name = platform::FromUtf8(fs::relative(entry.path(), stage).generic_string());
        if (entry.is_directory()) {
            EXPECT_EQ(writer.AddFolder(name + u"/"), core::ArchiveResult::Ok);
        } else {
            EXPECT_EQ(writer.AddFile(name, platform::FromUtf8(entry.path().string())), core::ArchiveResult::Ok);
        }
    }
    EXPECT_EQ(writer.Close(), core::ArchiveResult::Ok);
    return out;
}

std::vector<std::string> ActionLog(const fs::path& home) {
    std::vector<std::string> lines;
    std::ifstream in(home / "actions.log");
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

int RunCapturing(const std::vector<std::string>& argv, std::string& output) {
    std::string command;
    for (const auto& word : argv) {
        command += Quote(word) + " ";
    }
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    output.clear();
    std::array<char, 4096> buffer{};
    // Reads until end of file, so the child never blocks on a full pipe before pclose waits for
    // it.
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        output.append(buffer.data(), got);
    }
    const int status = ::pclose(pipe);
    // A child ended by a signal gives -1, just as a failed popen does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunMsiexec(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{KESTRUM_MSIEXEC};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string output;
    return MsiResultForExitStatus(RunCapturing(argv, output));
}

} // namespace kestrum::update::test
