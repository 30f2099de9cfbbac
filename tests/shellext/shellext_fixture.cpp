/*
 * Builds the fixtures of the handler tests. InstallFakeKestrum writes a shell script named kestrum
 * that copies and deletes the list named by its third argument and records its arguments, and
 * WaitForFakeKestrum polls for that record. DumpHive walks the whole hive from the root key into
 * one flat map that tests compare before and after. ShellExtTest::SetUp installs the fake and
 * points Default exePath at its folder.
 */
#include "tests/shellext/shellext_fixture.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/registry_names.h"
#include "platform/text.h"

namespace kestrum::test {

namespace fs = std::filesystem;

void InstallFakeKestrum(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path program = folder / "kestrum";
    const std::string out = folder.string();
    // The arguments go to argv.tmp and only then are renamed to argv.txt. The waiter polls for
    // argv.txt, so it never reads a half-written record.
    std::ofstream(program) << "#!/bin/sh\n"
                           << "cp \"$3\" '" << out << "/list.copy'\n"
                           << "rm -f \"$3\"\n"
                           << "printf '%s\\n' \"$@\" > '" << out << "/argv.tmp'\n"
                           << "mv '" << out << "/argv.tmp' '" << out << "/argv.txt'\n";
    fs::permissions(program, fs::perms::owner_all);
}

std::vector<std::string> WaitForFakeKestrum(const fs::path& folder) {
    const fs::path record = folder / "argv.txt";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 10 ms for at most 10 seconds. If the record never appears, the ifstream fails
    // and the result is empty.
    while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> lines;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

namespace {

// The root key "" makes its children plain names such as Software, then Software\Classes. Each key
// maps to "key", and each value to its numeric type, a colon and its data.
void DumpKey(const std::u16string& key, std::map<std::u16string, std::u16string>& out) {
    out[key] = u"key";
    std::vector<std::u16string> values;
    // A missing key lists nothing, which is part of the snapshot.
    (void)platform::ListValues(key, values);
    for (const auto& name : values) {
        platform::RegistryValue value;
        (void)platform::GetValue(key, name, value);
        out[key + u"|" + name] = platform::FromUtf8(std::to_string(static_cast<int>(value.type))) + u":" +
                                 platform::BytesToUtf16(value.data);
    }
    std::vector<std::u16string> subkeys;
    (void)platform::ListSubkeys(key, subkeys);
    for (const auto& name : subkeys) {
        DumpKey(key.empty() ? name : key + u"\\" + name, out);
    }
}

} // namespace

std::map<std::u16string, std::u16string> DumpHive() {
    std::map<std::u16string, std::u16string> out;
    DumpKey(u"", out);
    return out;
}

std::vector<std::string> TempFolderEntries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(platform::ToUtf8(platform::PrivateTempFolder()))) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

void ShellExtTest::SetUp() {
    user.setEnv("LANGUAGE", "en");
    InstallFakeKestrum(kestrumFolder());
    // exePath names the folder, and the fake is the file named kestrum inside it.
    EXPECT_TRUE(platform::WriteProfileString(u"Default", u"exePath", platform::FromUtf8(kestrumFolder().string())));
}

} // namespace kestrum::test
