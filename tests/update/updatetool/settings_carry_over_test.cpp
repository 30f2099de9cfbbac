/*
 * These tests check that SaveSettings and RestoreSettings carry a user's profile values, blobs and
 * data files across a wipe and a fresh install. CarryOverTest builds that state and then reads
 * values back, with marker results for missing ones. Each test saves into the work folder, wipes
 * and writes new defaults, restores, and compares. Later cases damage saved files, plant directory
 * links, loosen the protection key's permissions, and run the update tool binary through
 * std::system. Those cases check exit codes and which steps still ran.
 */
#include "update/updatetool/settings_carry_over.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/protect/data_protection.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/support/fresh_user.h"
#include "update/updatetool/copy_folder_tree.h"
#include "update/updatetool/work_folder.h"

namespace kestrum::update {
namespace {

namespace fs = std::filesystem;
using platform::ProfileSectionKey;

// Bytes run seed, seed+13, seed+26 and so on, wrapping modulo 256; seed 9 gives 9, 22, 35. Two
// patterns of equal length with different seeds differ at every byte, so a blob restored from the
// wrong source shows.
std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 13);
    }
    return bytes;
}

// Missing parent folders are created first, so nested paths such as Target/more/two.tgt work;
// binary mode writes the text's bytes unchanged and replaces any earlier content.
void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file yields an empty string, because the failed stream gives an
    // empty range.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CarryOverTest : public test::FreshUserTest {
protected:
    fs::path dataFolder() const { return user.dataHome() / "Kestrum"; }
    fs::path workFolder() const {
        std::u16string folder;
        // The result of MakeWorkFolder is not checked; only the UTF-16 path it fills is used,
        // converted through UTF-8.
        MakeWorkFolder(folder);
        return platform::ToUtf8(folder);
    }

    // Every kind of value the tool carries, with zeros and texts that an INI file could mangle.
    void MakeUserState() {
        const auto settings = ProfileSectionKey(u"Settings");
        const auto defaults = ProfileSectionKey(u"Default");
        // Four of these are zero, so the restore must write zeros back rather than treat them as
        // absent; WipeAndInstallDefaults sets lockMode and dnd to 1 to expose that.
        const std::pair<std::u16string_view, std::uint32_t> numbers[] = {
            {u"dblclk", 0},   {u"delLock", 2},   {u"delPlain", 1}, {u"dnd", 0},
            {u"lockMode", 0}, {u"loginMode", 1}, {u"scrMode", 0},  {u"unlockMode", 3}};
        // ASSERT_EQ in a void helper returns from MakeUserState only, and the test goes on with
        // partial state.
        for (auto [name, value] : numbers) {
            ASSERT_EQ(platform::SetDwordValue(settings, name, value, platform::MissingKey::kCreate),
                      platform::RegistryResult::kSuccess);
        }
        // Non-ASCII text, "=", a backslash and a newline in one value test that each is escaped on
        // save and read back exactly.
        EXPECT_EQ(platform::SetStringValue(settings, u"lockPath", u"/home/u/ロック済み = \\ here\nnext"),
                  platform::RegistryResult::kSuccess);
        EXPECT_EQ(platform::SetStringValue(settings, u"unlockPath", u"/home/u/plain"),
                  platform::RegistryResult::kSuccess);
        EXPECT_EQ(platform::SetStringValue(settings, u"loginModeStr", u"2"), platform::RegistryResult::kSuccess);
        // The start-up password is stored in clear here; StartUpPasswordNeverRestsInClearText
        // expects it to come back only in protected form.
        EXPECT_EQ(platform::SetStringValue(settings, u"plainLoginPass", u"Start-Pass"),
                  platform::RegistryResult::kSuccess);
        // Each edge gets "1" plus its own name, such as "1bottom", so two edges swapped on restore
        // would show.
        for (auto name : {u"left", u"top", u"right", u"bottom"}) {
            EXPECT_EQ(
                platform::SetStringValue(defaults, name, std::u16string(u"1") + name, platform::MissingKey::kCreate),
                platform::RegistryResult::kSuccess);
        }
        EXPECT_EQ(platform::SetDwordValue(defaults, u"grpPos", 7), platform::RegistryResult::kSuccess);
        EXPECT_EQ(platform::SetBinaryValue(defaults, u"selGrp", Pattern(512, 3)), platform::RegistryResult::kSuccess);
        // The 432-byte Login/pw and 512-byte selGrp blobs match the sizes the first test expects
        // for kestrum_pw.dat and kestrum_pos.dat.
        EXPECT_EQ(platform::SetBinaryValue(ProfileSectionKey(u"Login"), u"pw", Pattern(432, 9),
                                           platform::MissingKey::kCreate),
                  platform::RegistryResult::kSuccess);
        EXPECT_EQ(platform::SetStringValue(ProfileSectionKey(u"Target"), u"path", u"/skins/a.tgt",
                                           platform::MissingKey::kCreate),
                  platform::RegistryResult::kSuccess);
        // 0xFFFFFF9C has the top bit set (it is -100 as a signed 32-bit value), and the nested
        // Target\Position key checks that subkeys are carried too.
        EXPECT_EQ(platform::SetDwordValue(ProfileSectionKey(u"Target\\Position"), u"x", 0xFFFFFF9Cu,
                                          platform::MissingKey::kCreate),
                  platform::RegistryResult::kSuccess);
        EXPECT_EQ(
            platform::SetDwordValue(ProfileSectionKey(u"Target\\Position"), u"y", 0, platform::MissingKey::kCreate),
            platform::RegistryResult::kSuccess);

        // Three top-level files plus a two-level Target tree give the folder copy both files and
        // nested folders to carry.
        WriteFile(dataFolder() / "kestrum.gid", "store");
        WriteFile(dataFolder() / "ksttgt.gid", "skins");
        WriteFile(dataFolder() / "ignorelst.gid", "ignored");
        WriteFile(dataFolder() / "Target/one.tgt", "skin one");
        WriteFile(dataFolder() / "Target/more/two.tgt", "skin two");
        WriteFile(dataFolder() / "Target/more/three.tgt", "skin three");
    }

    // What an uninstallation and a fresh installation leave: no profile, no data, some new defaults.
    void WipeAndInstallDefaults() {
        // There may be nothing to delete yet.
        (void)platform::DeleteKeyTree(u"Software\\Kestrum");
        fs::remove_all(dataFolder());
        // These defaults differ from the saved state (lockMode and dnd 1 against 0, grpPos 0
        // against 7, a new clear password), so each check can tell saved values from installed
        // ones.
        EXPECT_EQ(
            platform::SetDwordValue(ProfileSectionKey(u"Settings"), u"lockMode", 1, platform::MissingKey::kCreate),
            platform::RegistryResult::kSuccess);
        EXPECT_EQ(platform::SetDwordValue(ProfileSectionKey(u"Settings"), u"dnd", 1),
                  platform::RegistryResult::kSuccess);
        EXPECT_EQ(platform::SetDwordValue(ProfileSectionKey(u"Default"), u"grpPos", 0, platform::MissingKey::kCreate),
                  platform::RegistryResult::kSuccess);
        EXPECT_EQ(platform::SetStringValue(ProfileSectionKey(u"Settings"), u"plainLoginPass", u"New-Clear-Pass"),
                  platform::RegistryResult::kSuccess);
    }

    static std::uint32_t Dword(std::u16string_view section, std::u16string_view name) {
        // 12345 is the marker for an absent value.
        std::uint32_t value = 12345;
        // A missing value keeps the marker, which the tests check for.
        (void)platform::GetDwordValue(ProfileSectionKey(section), name, value);
        return value;
    }
    static std::u16string Text(std::u16string_view section, std::u16string_view name) {
        std::u16string value = u"<absent>";
        // A missing value keeps the marker, which the tests check for.
        (void)platform::GetStringValue(ProfileSectionKey(section), name, value);
        return value;
    }
    static std::vector<std::uint8_t> Binary(std::u16string_view section, std::u16string_view name) {
        std::vector<std::uint8_t> value;
        // A missing value keeps the marker, which the tests check for.
        (void)platform::GetBinaryValue(ProfileSectionKey(section), name, value);
        return value;
    }
};

TEST_F(CarryOverTest, EveryValueBlobAndFileSurvivesAWipe) {
    MakeUserState();
    // A plain value would need no blob file, so these sizes show each blob got its own file the
    // length of its bytes.
    ASSERT_EQ(SaveSettings(), kCarryOverDone);
    EXPECT_EQ(fs::file_size(workFolder() / "kestrum_pw.dat"), 432u);
    EXPECT_EQ(fs::file_size(workFolder() / "kestrum_pos.dat"), 512u);
    WipeAndInstallDefaults();

    ASSERT_EQ(RestoreSettings(), kCarryOverDone);
    // Saved zeros come back over the new defaults; grpPos is left to the new installation.
    EXPECT_EQ(Dword(u"Settings", u"lockMode"), 0u);
    EXPECT_EQ(Dword(u"Settings", u"dnd"), 0u);
    EXPECT_EQ(Dword(u"Settings", u"dblclk"), 0u);
    EXPECT_EQ(Dword(u"Settings", u"unlockMode"), 3u);
    EXPECT_EQ(Dword(u"Settings", u"delLock"), 2u);
    // grpPos keeps the new installation's 0, not the saved 7.
    EXPECT_EQ(Dword(u"Default", u"grpPos"), 0u);
    EXPECT_EQ(Dword(u"Target\\Position", u"x"), 0xFFFFFF9Cu);
    EXPECT_EQ(Dword(u"Target\\Position", u"y"), 0u);
    EXPECT_EQ(Text(u"Settings", u"lockPath"), u"/home/u/ロック済み = \\ here\nnext");
    EXPECT_EQ(Text(u"Settings", u"loginModeStr"), u"2");
    EXPECT_EQ(Text(u"Default", u"bottom"), u"1bottom");
    EXPECT_EQ(Text(u"Target", u"path"), u"/skins/a.tgt");
    EXPECT_EQ(Binary(u"Login", u"pw"), Pattern(432, 9));
    EXPECT_EQ(Binary(u"Default", u"selGrp"), Pattern(512, 3));
    EXPECT_EQ(ReadFile(dataFolder() / "kestrum.gid"), "store");
    EXPECT_EQ(ReadFile(dataFolder() / "ksttgt.gid"), "skins");
    EXPECT_EQ(ReadFile(dataFolder() / "ignorelst.gid"), "ignored");
    EXPECT_EQ(ReadFile(dataFolder() / "Target/one.tgt"), "skin one");
    EXPECT_EQ(ReadFile(dataFolder() / "Target/more/two.tgt"), "skin two");
    EXPECT_EQ(ReadFile(dataFolder() / "Target/more/three.tgt"), "skin three");
    // After a full restore the KestrumTmp work folder under the disk temp folder is gone.
    EXPECT_FALSE(fs::exists(fs::path(platform::ToUtf8(platform::DiskTempFolder())) / "KestrumTmp"));

    // A second restore finds nothing and succeeds.
    EXPECT_EQ(RestoreSettings(), kCarryOverDone);
    // The value is unchanged, so the second restore wrote nothing.
    EXPECT_EQ(Dword(u"Settings", u"lockMode"), 0u);
}

TEST_F(CarryOverTest, StartUpPasswordNeverRestsInClearText) {
    MakeUserState();
    ASSERT_EQ(SaveSettings(), kCarryOverDone);
    // Every file in the work folder is searched, including subfolders.
    for (const auto& entry : fs::recursive_directory_iterator(workFolder())) {
        if (entry.is_regular_file()) {
            const std::string bytes = ReadFile(entry.path());
            EXPECT_EQ(bytes.find("Start-Pass"), std::string::npos) << entry.path();
            // The nine bytes are "Start" in UTF-16 little-endian; the explicit length keeps the
            // embedded zeros, which a plain literal would end at.
            EXPECT_EQ(bytes.find(std::string("S\0t\0a\0r\0t", 9)), std::string::npos) << entry.path();
        }
    }
    WipeAndInstallDefaults();
    ASSERT_EQ(RestoreSettings(), kCarryOverDone);

    // The clear value of the new installation is replaced by the protected form, which opens to the text.
    const auto sealed = Binary(u"Settings", u"plainLoginPass");
    std::vector<std::uint8_t> plain;
    ASSERT_EQ(core::UnprotectData(sealed, plain), core::kProtectDone);
    // The unprotected bytes are read as UTF-16 code units, half as many as there are bytes.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(plain.data()), plain.size() / 2), u"Start-Pass");

    // The protected value is carried as it is by the next update.
    ASSERT_EQ(SaveSettings(), kCarryOverDone);
    // There may be nothing to delete yet.
    (void)platform::DeleteKeyTree(u"Software\\Kestrum");
    ASSERT_EQ(RestoreSettings(), kCarryOverDone);
    // The protected bytes come back identical, so a second save and restore neither protects them
    // again nor opens them.
    EXPECT_EQ(Binary(u"Settings", u"plainLoginPass"), sealed);
}

TEST_F(CarryOverTest, NothingToSaveLeavesAnEmptyWorkFolder) {
    // With no profile values or data files, the save still succeeds.
    ASSERT_EQ(SaveSettings(), kCarryOverDone);
    EXPECT_TRUE(fs::is_empty(workFolder()));
    EXPECT_TRUE(fs::is_directory(dataFolder()));
    // The work folder is made readable, writable and searchable by its owner alone.
    EXPECT_EQ(fs::status(workFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(CarryOverTest, DamagedBlobFilesFailTheirStepOnly) {
    struct Case {
        const char* name;
        std::size_t pwBytes;
        int result;
        bool pwWritten;
    };
    // The damaged file is 0 bytes (skipped, no failure), 100 bytes (shorter than one 432-byte
    // blob, so the step fails), or 864 bytes, two blocks, of which the last is written.
    const Case cases[] = {
        {"empty_is_skipped", 0, kCarryOverDone, false},
        {"short_fails", 100, kCarryOverFailed, false},
        {"two_blocks_take_the_last", 864, kCarryOverDone, true},
    };
    for (const auto& c : cases) {
        // There may be nothing to delete yet.
        (void)platform::DeleteKeyTree(u"Software\\Kestrum");
        fs::remove_all(dataFolder());
        MakeUserState();
        ASSERT_EQ(SaveSettings(), kCarryOverDone) << c.name;
        fs::remove(workFolder() / "kestrum_pw.dat");
        std::string pw(c.pwBytes, 'p');
        if (c.pwBytes == 864) {
            // The second 432-byte half becomes 'q', so a write of the first block would leave 'p'
            // and fail the check.
            pw.replace(432, 432, std::string(432, 'q'));
        }
        WriteFile(workFolder() / "kestrum_pw.dat", pw);
        WipeAndInstallDefaults();
        // A pw blob from seed 1 is in place before the restore, so a blob that is not written
        // leaves this pattern visible.
        EXPECT_EQ(platform::SetBinaryValue(ProfileSectionKey(u"Login"), u"pw", Pattern(432, 1),
                                           platform::MissingKey::kCreate),
                  platform::RegistryResult::kSuccess);

        EXPECT_EQ(RestoreSettings(), c.result) << c.name;
        EXPECT_EQ(Binary(u"Login", u"pw"), c.pwWritten ? std::vector<std::uint8_t>(432, 'q') : Pattern(432, 1))
            << c.name;
        // The other steps ran all the same.
        EXPECT_EQ(ReadFile(dataFolder() / "kestrum.gid"), "store") << c.name;
        EXPECT_EQ(Dword(u"Settings", u"lockMode"), 0u) << c.name;
        // kestrum_config.ini is removed only when every step succeeded; a failed step keeps the
        // work folder.
        EXPECT_EQ(fs::exists(workFolder() / "kestrum_config.ini"), c.result != kCarryOverDone) << c.name;
    }
}

TEST_F(CarryOverTest, SecondSaveAfterAFailedRestoreStartsAfresh) {
    MakeUserState();
    ASSERT_EQ(SaveSettings(), kCarryOverDone);
    // A 100-byte kestrum_pos.dat is too short for the 512-byte blob, so the restore fails and
    // keeps the work folder with its stray file.
    WriteFile(workFolder() / "kestrum_pos.dat", std::string(100, 's'));
    WriteFile(workFolder() / "stale.txt", "old");
    ASSERT_EQ(RestoreSettings(), kCarryOverFailed);
    ASSERT_TRUE(fs::exists(workFolder() / "stale.txt"));

    ASSERT_EQ(SaveSettings(), kCarryOverDone);
    EXPECT_FALSE(fs::exists(workFolder() / "stale.txt"));
    // The second save cleared the old contents before writing, as the stray file is gone and the
    // pos file has its full size.
    EXPECT_EQ(fs::file_size(workFolder() / "kestrum_pos.dat"), 512u);
}

TEST_F(CarryOverTest, WorkFolderPlantedAsALinkIsNotWrittenThrough) {
    MakeUserState();
    const fs::path elsewhere = user.root() / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path work = fs::path(platform::ToUtf8(platform::DiskTempFolder())) / "KestrumTmp";
    // The work folder's path is taken in advance by a link to another folder.
    fs::create_directory_symlink(elsewhere, work);
    ASSERT_EQ(SaveSettings(), kCarryOverDone);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    // The save wrote nothing through the link and put a real folder in its place.
    EXPECT_FALSE(fs::is_symlink(work));

    // A link planted at a restore is refused as a whole.
    fs::remove_all(work);
    WriteFile(elsewhere / "kestrum.gid", "planted");
    fs::create_directory_symlink(elsewhere, work);
    EXPECT_EQ(RestoreSettings(), kCarryOverFailed);
    // The planted kestrum.gid was not copied into the data folder.
    EXPECT_EQ(ReadFile(dataFolder() / "kestrum.gid"), "store");
}

TEST_F(CarryOverTest, FolderTreeCopyRefusesOverlongPathsAndSkipsLinks) {
    const fs::path source = user.root() / "src";
    // Two 120-character folder names make a path the test expects CopyFolderTree to refuse, and
    // the whole tree is then reported as not copied.
    const fs::path deep = source / std::string(120, 'a') / std::string(120, 'b');
    WriteFile(deep / "x.tgt", "x");
    WriteFile(source / "ok.tgt", "ok");
    WriteFile(user.root() / "outside.tgt", "outside");
    fs::create_symlink(user.root() / "outside.tgt", source / "link.tgt");
    const auto src = platform::FromUtf8(source.string());
    const auto dst = platform::FromUtf8((user.root() / "dst").string());
    fs::create_directories(user.root() / "dst");
    EXPECT_EQ(CopyFolderTree(src, src, dst), kFolderTreeNotCopied);

    fs::remove_all(source / std::string(120, 'a'));
    EXPECT_EQ(CopyFolderTree(src, src, dst), kFolderTreeCopied);
    EXPECT_EQ(ReadFile(user.root() / "dst/ok.tgt"), "ok");
    // symlink_status is used so that a copied link, even one left dangling, would still count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(user.root() / "dst/link.tgt")));
}

int RunTool(const std::string& arguments, const std::string& redirect = "") {
    // Only the tool path is single-quoted; arguments and redirect go to the shell as they are, so
    // it splits and redirects them. A run ended by a signal gives -1.
    const int status = std::system((std::string("'") + KESTRUM_UPDATE_TOOL + "' " + arguments + redirect).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(CarryOverTest, AProtectionKeyOthersCanReadFailsTheRunAndSaysWhy) {
    MakeUserState();
    core::ProtectKey key{};
    ASSERT_EQ(core::LoadProtectKey(key), core::kProtectDone);
    const fs::path keyFile = platform::ToUtf8(core::ProtectKeyPath());
    const fs::path said = user.root() / "stderr.txt";
    for (const char* command : {"/save", "/restore"}) {
        SCOPED_TRACE(command);
        if (std::string_view(command) == "/restore") {
            // For /restore the key is first made owner-only so that a good save runs, and only
            // then is it loosened.
            fs::permissions(keyFile, fs::perms::owner_read | fs::perms::owner_write);
            ASSERT_EQ(RunTool("/save"), 0);
        }
        fs::permissions(keyFile, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
        EXPECT_EQ(RunTool(command, " 2>'" + said.string() + "'"), 1);
        // The error output has to name the key file.
        EXPECT_NE(ReadFile(said).find(keyFile.string()), std::string::npos) << ReadFile(said);
        // The other steps ran and the work folder stays for the starter to decide.
        EXPECT_TRUE(fs::exists(workFolder() / "kestrum_config.ini"));
        // kestrum_plp.dat exists only in the /restore case, where the earlier good save wrote it
        // and the failed restore kept it.
        EXPECT_EQ(fs::exists(workFolder() / "kestrum_plp.dat"), std::string_view(command) == "/restore");
    }
}

TEST_F(CarryOverTest, TheProgramTakesItsSwitchesInAnyCase) {
    MakeUserState();
    struct Case {
        std::string arguments;
        int exitCode;
        bool saved;
    };
    // Every name the cases need absent lives in the scratch folder; "/" alone is the unknown switch wherever
    // it runs, as a name such as "/x" would be a path on a machine whose root holds one.
    const std::string missingList = (user.root() / "nowhere/list.txt").string();
    // Exit code 2 marks bad switches: none, a misspelt one, /file with no name, and an unknown
    // switch after a good one; a missing /file list still lets /Save run.
    const Case cases[] = {
        {"", 2, false},           {"/savee", 2, false}, {"/file", 2, false},
        {"/restore /", 2, false}, {"/SAVE", 0, true},   {"/file '" + missingList + "' /Save", 0, true},
    };
    for (const auto& c : cases) {
        // Each case starts without a work folder, so a pw file left by an earlier case cannot
        // count as saved.
        RemoveWorkFolder();
        EXPECT_EQ(RunTool(c.arguments), c.exitCode) << c.arguments;
        const fs::path pw = fs::path(platform::ToUtf8(platform::DiskTempFolder())) / "KestrumTmp/kestrum_pw.dat";
        EXPECT_EQ(fs::exists(pw), c.saved) << c.arguments;
    }
    WipeAndInstallDefaults();
    EXPECT_EQ(RunTool("/restore"), 0);
    EXPECT_EQ(Binary(u"Login", u"pw"), Pattern(432, 9));
    EXPECT_EQ(ReadFile(dataFolder() / "Target/more/two.tgt"), "skin two");

    // A failed step shows in the exit code and keeps the work folder.
    ASSERT_EQ(RunTool("/save"), 0);
    // Ten bytes is shorter than one blob, so the pw step fails and the tool exits with 1.
    WriteFile(workFolder() / "kestrum_pw.dat", std::string(10, 'p'));
    EXPECT_EQ(RunTool("/restore"), 1);
    EXPECT_TRUE(fs::exists(workFolder() / "kestrum_config.ini"));
}

} // namespace
} // namespace kestrum::update
