// Fixtures of the handler tests: a fake kestrum that records how it was started, and a whole-hive dump to
// prove that a registration left nothing behind.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fresh_user.h"

namespace kestrum::test {

// A program named kestrum in `folder` that writes its arguments, one a line, to <folder>/argv.txt and a
// copy of the list named by its third argument to <folder>/list.copy, and deletes the list as Kestrum does.
void InstallFakeKestrum(const std::filesystem::path& folder);

// The recorded arguments once the fake has finished (empty after a few seconds without a record).
std::vector<std::string> WaitForFakeKestrum(const std::filesystem::path& folder);

// Every key and value of the hive: "key" for a key, "key|name" for a value, mapped to its type and data.
std::map<std::u16string, std::u16string> DumpHive();

// The private temporary folder's entries.
std::vector<std::string> TempFolderEntries();

// A fresh user whose Default exePath names a folder with the fake kestrum in it.
class ShellExtTest : public FreshUserTest {
protected:
    void SetUp() override;
    std::filesystem::path kestrumFolder() const { return user.home() / "kestrum app"; }
};

} // namespace kestrum::test
