// The real launcher, installer and tool: version A installed and used, then updated to this build's version.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/recovery/cut_short_update.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/support/fresh_user.h"
#include "tests/update/support/package_builder.h"
#include "update/common/msi_exit_codes.h"
#include "update/msiexec/product_database.h"

namespace kestrum::update {
namespace {

namespace fs = std::filesystem;
using platform::ProfileSectionKey;

// Gives an empty string for a missing file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UpdateEndToEndTest : public kestrum::test::FreshUserTest {
protected:
    // An unset display makes the launcher print its message boxes to standard error, which the
    // cut-short test reads.
    void SetUp() override {
        // An action that hangs is stopped, while a busy machine's slow actions still finish.
        user.setEnv("KESTRUM_MSIEXEC_ACTION_TIMEOUT", "30");
        user.setEnv("DISPLAY", std::nullopt);
        user.setEnv("WAYLAND_DISPLAY", std::nullopt);
    }
    fs::path data() const { return user.dataHome() / "Kestrum"; }
};

TEST_F(UpdateEndToEndTest, AnUpdateKeepsSettingsPasswordAndKeyFiles) {
    // Version A comes from a prebuilt package installed quietly through the same kestrum-msiexec.
    ASSERT_EQ(test::RunMsiexec({"/i", KESTRUM_PREVIOUS_PACKAGE, "/quiet"}), kMsiSuccess);
    ASSERT_EQ(MsiQueryProductState(u"{5A1C93E7-4B20-4D8F-9E61-2C7B0F3D8A45}"), kInstallStateDefault);

    // What a user of version A has made.
    const std::vector<std::uint8_t> password(432, 0x5a), group(512, 0x33);
    // The first value in each section passes kCreate; loginMode below relies on the Settings key
    // made here.
    EXPECT_EQ(platform::SetDwordValue(ProfileSectionKey(u"Settings"), u"lockMode", 0, platform::MissingKey::kCreate),
              platform::RegistryResult::kSuccess);
    EXPECT_EQ(platform::SetDwordValue(ProfileSectionKey(u"Settings"), u"loginMode", 1),
              platform::RegistryResult::kSuccess);
    EXPECT_EQ(platform::SetStringValue(ProfileSectionKey(u"Settings"), u"lockPath", u"/home/someone/locked"),
              platform::RegistryResult::kSuccess);
    EXPECT_EQ(platform::SetBinaryValue(ProfileSectionKey(u"Login"), u"pw", password, platform::MissingKey::kCreate),
              platform::RegistryResult::kSuccess);
    EXPECT_EQ(platform::SetBinaryValue(ProfileSectionKey(u"Default"), u"selGrp", group, platform::MissingKey::kCreate),
              platform::RegistryResult::kSuccess);
    fs::create_directories(data() / "Target/skins");
    std::ofstream(data() / "kestrum.gid", std::ios::binary) << "the groups";
    std::ofstream(data() / "ignorelst.gid", std::ios::binary) << "the ignore list";
    std::ofstream(data() / "Target/skins/cat.tgt", std::ios::binary) << "a skin";

    std::string output;
    // KESTRUM_UPDATES is the built launcher. It runs without arguments and must exit with 0.
    ASSERT_EQ(test::RunCapturing({KESTRUM_UPDATES}, output), 0) << output;

    EXPECT_EQ(MsiQueryProductState(u"{5A1C93E7-4B20-4D8F-9E61-2C7B0F3D8A45}"), kInstallStateUnknown);
    EXPECT_EQ(MsiQueryProductState(u"{C6E2A0D4-7F31-4B8E-A5D9-3E17B2C84F60}"), kInstallStateDefault);
    // Preset to 99, so a read that leaves the number untouched fails the comparison against 0.
    std::uint32_t number = 99;
    EXPECT_EQ(platform::GetDwordValue(ProfileSectionKey(u"Settings"), u"lockMode", number),
              platform::RegistryResult::kSuccess);
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(platform::GetDwordValue(ProfileSectionKey(u"Settings"), u"loginMode", number),
              platform::RegistryResult::kSuccess);
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(platform::GetProfileString(u"Settings", u"lockPath"), u"/home/someone/locked");
    std::vector<std::uint8_t> blob;
    EXPECT_TRUE(platform::GetProfileBinary(u"Login", u"pw", blob));
    EXPECT_EQ(blob, password);
    EXPECT_TRUE(platform::GetProfileBinary(u"Default", u"selGrp", blob));
    EXPECT_EQ(blob, group);
    EXPECT_EQ(ReadFile(data() / "kestrum.gid"), "the groups");
    EXPECT_EQ(ReadFile(data() / "ignorelst.gid"), "the ignore list");
    EXPECT_EQ(ReadFile(data() / "Target/skins/cat.tgt"), "a skin");

    // The new version is in place with its associations, and the run left nothing behind.
    EXPECT_TRUE(fs::exists(user.home() / ".local/lib/kestrum/kestrum"));
    EXPECT_TRUE(fs::exists(user.dataHome() / "applications/kestrum-decrypt.desktop"));
    const fs::path temp = platform::ToUtf8(platform::DiskTempFolder());
    EXPECT_FALSE(fs::exists(temp / "KestrumTmp"));
    EXPECT_FALSE(fs::exists(temp / "KestrumUpdates/SavedSettings"));
    EXPECT_FALSE(fs::exists(temp / "KestrumUpdateTool"));
    // Only the package copy stays in the temporary folder.
    EXPECT_TRUE(fs::exists(temp / "KestrumUpdates/SetupKestrum.msi"));
}

// A power cut or a logout between the previous version's removal and the restore: the runtime folder is
// emptied, the copies on disk stay, and the next run of the launcher carries them over and says so.
TEST_F(UpdateEndToEndTest, AnUpdateCutShortAfterTheRemovalIsFinishedByTheNextRun) {
    ASSERT_EQ(test::RunMsiexec({"/i", KESTRUM_PREVIOUS_PACKAGE, "/quiet"}), kMsiSuccess);
    const std::vector<std::uint8_t> password(432, 0x5a);
    EXPECT_EQ(platform::SetDwordValue(ProfileSectionKey(u"Settings"), u"loginMode", 1, platform::MissingKey::kCreate),
              platform::RegistryResult::kSuccess);
    EXPECT_EQ(platform::SetBinaryValue(ProfileSectionKey(u"Login"), u"pw", password, platform::MissingKey::kCreate),
              platform::RegistryResult::kSuccess);
    fs::create_directories(data());
    std::ofstream(data() / "kestrum.gid", std::ios::binary) << "the groups";

    // What the cut-short run had done, holding the launcher's mutex: the tool's save, the launcher's
    // copy of it, the installation of this version and the previous version's removal.
    std::string output;
    const fs::path temp = platform::ToUtf8(platform::DiskTempFolder());
    {
        platform::NamedMutex launcher;
        ASSERT_EQ(launcher.Create(core::kUpdateMutexName, true), platform::MutexCreateResult::kCreated);
        ASSERT_EQ(test::RunCapturing({KESTRUM_UPDATE_TOOL, "/save"}, output), 0) << output;
        fs::create_directories(temp / "KestrumUpdates");
        // Copied, not moved, so the next run finds both the tool's work folder and the launcher's
        // copy.
        fs::copy(temp / "KestrumTmp", temp / "KestrumUpdates/SavedSettings", fs::copy_options::recursive);
        ASSERT_EQ(test::RunMsiexec({"/i", KESTRUM_BUILT_PACKAGE, "/quiet"}), kMsiSuccess);
        ASSERT_EQ(test::RunMsiexec({"/x", "{5A1C93E7-4B20-4D8F-9E61-2C7B0F3D8A45}", "/quiet"}), kMsiSuccess);
        // What the previous version's own removal (its /unregist) takes.
        fs::remove(data() / "kestrum.gid");
        ASSERT_EQ(platform::DeleteValue(ProfileSectionKey(u"Login"), u"pw"), platform::RegistryResult::kSuccess);
    }
    // Empties the runtime folder as a logout would, while the files in the temporary folder stay.
    for (const auto& entry : fs::directory_iterator(user.runtimeDir())) {
        fs::remove_all(entry.path());
    }

    // Offscreen its boxes are lines on standard error.
    ASSERT_EQ(test::RunCapturing({"/bin/sh", "-c", KESTRUM_UPDATES " 2>&1"}, output), 0) << output;
    // The message must mention that the earlier run was cut short.
    EXPECT_NE(output.find("cut short"), std::string::npos) << output;
    EXPECT_EQ(ReadFile(data() / "kestrum.gid"), "the groups");
    std::vector<std::uint8_t> blob;
    EXPECT_TRUE(platform::GetProfileBinary(u"Login", u"pw", blob));
    EXPECT_EQ(blob, password);
    std::uint32_t number = 99;
    EXPECT_EQ(platform::GetDwordValue(ProfileSectionKey(u"Settings"), u"loginMode", number),
              platform::RegistryResult::kSuccess);
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(MsiQueryProductState(u"{C6E2A0D4-7F31-4B8E-A5D9-3E17B2C84F60}"), kInstallStateDefault);
    // Both copies are gone once they have been carried over.
    EXPECT_FALSE(fs::exists(temp / "KestrumTmp"));
    EXPECT_FALSE(fs::exists(temp / "KestrumUpdates/SavedSettings"));
}

TEST_F(UpdateEndToEndTest, AReinstallFromASharedFolderKeepsTheSettingsAndStartsNoInstallerPlantedThere) {
    ASSERT_EQ(test::RunMsiexec({"/i", KESTRUM_BUILT_PACKAGE, "/quiet"}), kMsiSuccess);
    // Settings of the user's own, none of them what the installation's /regist writes.
    const std::pair<std::u16string_view, std::uint32_t> chosen[] = {
        {u"loginMode", 1}, {u"lockMode", 0}, {u"delPlain", 0}, {u"dblclk", 1}};
    // Binds by value; the pairs are only read.
    for (auto [name, value] : chosen) {
        EXPECT_EQ(platform::SetDwordValue(ProfileSectionKey(u"Settings"), name, value, platform::MissingKey::kCreate),
                  platform::RegistryResult::kSuccess);
    }
    const std::vector<std::uint8_t> password(432, 0x5a);
    EXPECT_EQ(platform::SetBinaryValue(ProfileSectionKey(u"Login"), u"pw", password, platform::MissingKey::kCreate),
              platform::RegistryResult::kSuccess);

    // The launcher copied into a folder every user may write, where another one has put an installer.
    const fs::path shared = user.root() / "shared";
    const fs::path planted = user.root() / "planted-installer-ran";
    fs::create_directories(shared);
    // Gives everyone full access to the folder the launcher is copied into.
    fs::permissions(shared, fs::perms::all);
    fs::copy_file(KESTRUM_UPDATES, shared / "KestrumUpdates");
    // The script creates a marker file if it ever runs, so a missing marker shows that the
    // launcher did not start the program lying beside it.
    std::ofstream(shared / "kestrum-msiexec") << "#!/bin/sh\ntouch '" << planted.string() << "'\n";
    fs::permissions(shared / "kestrum-msiexec", fs::perms::all);

    std::string output;
    // Runs the copied launcher, not the built one, so the planted program sits in the launcher's
    // own folder.
    ASSERT_EQ(test::RunCapturing({(shared / "KestrumUpdates").string()}, output), 0) << output;
    EXPECT_FALSE(fs::exists(planted));
    EXPECT_EQ(MsiQueryProductState(u"{C6E2A0D4-7F31-4B8E-A5D9-3E17B2C84F60}"), kInstallStateDefault);
    // Each value the user chose must come back unchanged after the reinstall.
    for (auto [name, value] : chosen) {
        std::uint32_t number = 99;
        EXPECT_EQ(platform::GetDwordValue(ProfileSectionKey(u"Settings"), name, number),
                  platform::RegistryResult::kSuccess);
        EXPECT_EQ(number, value) << platform::ToUtf8(name);
    }
    std::vector<std::uint8_t> blob;
    EXPECT_TRUE(platform::GetProfileBinary(u"Login", u"pw", blob));
    EXPECT_EQ(blob, password);
    const fs::path temp = platform::ToUtf8(platform::DiskTempFolder());
    EXPECT_FALSE(fs::exists(temp / "KestrumTmp"));
    EXPECT_FALSE(fs::exists(temp / "KestrumUpdates/SavedSettings"));
}

} // namespace
} // namespace kestrum::update
