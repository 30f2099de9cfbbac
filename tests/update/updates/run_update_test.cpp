/*
 * Drives RunUpdate through a fake UpdateHost that hands out zip resources built on the fly and
 * answers product-state queries from fields. The fake records every child it is asked to start as
 * one line and lets each test choose exit statuses and side effects per command. The fixture's
 * constructor fills the resources and settings, and tests that make a fresh host copy those
 * resources from it. Each test compares the recorded children with the expected sequences, the
 * warnings and the result. Most tests also check that only the package copy is left in the
 * temporary folder.
 */
#include "update/updates/run_update.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "core/archive/archive_writer.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"
#include "platform/text.h"
#include "tests/support/fresh_user.h"
#include "update/common/msi_exit_codes.h"
#include "update/updates/update_messages.h"

namespace kestrum::update {
namespace {

namespace fs = std::filesystem;
using platform::FromUtf8;
using platform::ToUtf8;

// The settings pass this as the previous version's code. FakeHost answers queries for it from
// stateBefore and stateAfter, and for kThisVersion from thisVersionState.
constexpr const char16_t* kPrevious = u"{5A1C93E7-4B20-4D8F-9E61-2C7B0F3D8A45}";
constexpr const char16_t* kThisVersion = u"{C6E2A0D4-7F31-4B8E-A5D9-3E17B2C84F60}";

// Writes the member's text into the folder, archives it under its bare name into member.zip, and
// returns the archive's bytes. The EXPECTs report a writer failure but still return whatever bytes
// were read.
std::vector<std::uint8_t> ZipOf(const fs::path& folder, const std::string& member, const std::string& content) {
    fs::create_directories(folder);
    std::ofstream(folder / member, std::ios::binary) << content;
    const fs::path zip = folder / (member + ".zip");
    core::ArchiveWriter writer;
    EXPECT_EQ(writer.Create(FromUtf8(zip.string())), core::ArchiveResult::Ok);
    EXPECT_EQ(writer.AddFile(FromUtf8(member), FromUtf8((folder / member).string())), core::ArchiveResult::Ok);
    EXPECT_EQ(writer.Close(), core::ArchiveResult::Ok);
    std::ifstream in(zip, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Answers like the system but records every child and lets each test decide how they end.
class FakeHost : public UpdateHost {
public:
    // Archive bytes by resource id; ZipResource gives an empty span for an id that is absent.
    std::map<int, std::vector<std::uint8_t>> resources;
    // Returned until a "/i" run sets installed, after which stateAfter is returned. This lets a
    // case say whether the installer itself took the previous version away: with 5 then 2, no "/x"
    // follows.
    int stateBefore = -1; // of the previous version
    int stateAfter = -1;
    int thisVersionState = -1;
    bool installed = false;
    // Exit statuses by command ("/i", "/x", "/save", "/restore"); absent means 0.
    std::map<std::string, int> exitStatus;
    // Makes a kestrum-msiexec run fail to start with startError 2, which the launcher passes on as
    // the warning argument "2".
    bool msiexecMissing = false;
    // Called after installed is set and before the exit status is chosen. Tests use it to create
    // or remove files as the real tool or installer would.
    std::function<void(const std::string& command)> onRun;

    // One line per child: the program's file name, then its arguments with paths shortened to file
    // names.
    std::vector<std::string> runs;
    std::vector<std::pair<int, std::u16string>> warnings;

    // The span points into the map's vector, so it stays valid only while that entry is left
    // unchanged.
    std::span<const std::uint8_t> ZipResource(int id) override {
        const auto found = resources.find(id);
        return found == resources.end() ? std::span<const std::uint8_t>() : found->second;
    }
    // Any code other than the two known ones fails the test through the EXPECT below.
    int QueryProductState(std::u16string_view code) override {
        if (code == kThisVersion) {
            return thisVersionState;
        }
        EXPECT_EQ(code, kPrevious);
        return installed ? stateAfter : stateBefore;
    }
    // Assumes argv holds at least a program and a command.
    ProgramRun Run(const std::vector<std::u16string>& argv) override {
        const std::string program = fs::path(ToUtf8(argv[0])).filename().string();
        const std::string command = ToUtf8(argv[1]);
        std::string line = program;
        for (std::size_t i = 1; i < argv.size(); ++i) {
            const std::string argument = ToUtf8(argv[i]);
            // Paths are shown by their names; switches stay as they are.
            line +=
                " " + (argument.find('/', 1) == std::string::npos ? argument : fs::path(argument).filename().string());
        }
        // The line is recorded before the start error below, so a missing installer still shows
        // its "/i" line.
        runs.push_back(line);
        ProgramRun run;
        if (program == "kestrum-msiexec" && msiexecMissing) {
            run.startError = 2;
            return run;
        }
        if (program == "KestrumUpdateTool") {
            // The tool file must still exist when it is started; this catches a cleanup that runs
            // too early.
            EXPECT_TRUE(fs::exists(ToUtf8(argv[0]))) << "the tool runs from where it was unpacked";
        }
        if (command == "/i") {
            // Set before onRun, so a state query made from inside onRun already sees stateAfter.
            installed = true;
        }
        if (onRun) {
            onRun(command);
        }
        run.started = true;
        const auto status = exitStatus.find(command);
        // Commands without an entry exit with 0.
        run.exitCode = status == exitStatus.end() ? 0 : status->second;
        return run;
    }
    void ShowWarning(int stringId, const std::u16string& argument) override {
        warnings.emplace_back(stringId, argument);
    }
};

class RunUpdateTest : public test::FreshUserTest {
protected:
    // The two resources share the res folder but have different member names, so neither archive
    // overwrites the other. The msiexec path only has to appear as an argument, because the fake
    // never starts it.
    RunUpdateTest() {
        host.resources[kSetupPackageResource] = ZipOf(user.root() / "res", "SetupKestrum.msi", "package");
        host.resources[kUpdateToolResource] = ZipOf(user.root() / "res", "KestrumUpdateTool", "#!/bin/sh\n");
        settings = {platform::DiskTempFolder(), FromUtf8((user.root() / "bin/kestrum-msiexec").string()), kPrevious,
                    kThisVersion};
    }
    fs::path temp() const { return ToUtf8(settings.tempFolder); }
    // The tool's work folder, where /save leaves the user's data and /restore reads it back.
    fs::path work() const { return temp() / "KestrumTmp"; }
    // Gives an empty string when the package copy is missing, so the comparison fails instead of
    // throwing.
    std::string ReadPackage() const {
        std::ifstream in(temp() / "KestrumUpdates/SetupKestrum.msi", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Nothing of the unpacked archives is left but the package copy, and no copy of the user's data at
    // all: neither the tool's work folder nor the launcher's copy, nor a temporary file of a copy.
    void ExpectCleanedUp(const char* name = "") const {
        std::vector<std::string> left;
        for (const auto& entry : fs::recursive_directory_iterator(temp())) {
            const std::string item = fs::relative(entry.path(), temp()).string();
            if (item != "KestrumUpdates" && item != "KestrumUpdates/SetupKestrum.msi") {
                left.push_back(item);
            }
        }
        EXPECT_EQ(left, std::vector<std::string>{}) << name;
    }
    // What the tool's /save leaves: the user's key store and password, and a copy a kill cut short.
    void SaveUserData() const {
        fs::create_directories(work());
        std::ofstream(work() / "kestrum.gid") << "store";
        std::ofstream(work() / "kestrum_pw.dat") << "password";
        std::ofstream(work() / ".kcopyAb12Cd.tmp") << "half a copy";
    }

    FakeHost host;
    UpdateSettings settings;
};

// No previous version to protect, so the installer is the only child.
const std::vector<std::string> kInstallOnly{"kestrum-msiexec /i SetupKestrum.msi /norestart"};
// Save, install, remove the previous version by its code, then restore.
const std::vector<std::string> kFullUpdate{"KestrumUpdateTool /save", "kestrum-msiexec /i SetupKestrum.msi /norestart",
                                           "kestrum-msiexec /x {5A1C93E7-4B20-4D8F-9E61-2C7B0F3D8A45} /quiet",
                                           "KestrumUpdateTool /restore"};
// Used when no removal is due, for example when the installer already took the previous version or
// the install failed.
const std::vector<std::string> kUpdateWithoutRemoval{
    "KestrumUpdateTool /save", "kestrum-msiexec /i SetupKestrum.msi /norestart", "KestrumUpdateTool /restore"};

// Each case starts a fresh host so that runs, warnings and the installed flag never carry over.
// The temporary folder is shared, so the cleanup check after each case also guards the next one.
// Cancelled and failed installs still restore. Only the not-installed cases skip the save. A
// reinstall of this version is saved and restored like an update, but without any removal.
TEST_F(RunUpdateTest, ChildrenInOrderForEachInstallerOutcome) {
    struct Case {
        const char* name;
        int stateBefore;
        int stateAfter;
        int installResult;
        std::vector<std::string> runs;
        int result;
        int thisVersionState = -1;
    };
    const Case cases[] = {
        {"old_installed", 5, 5, kMsiSuccess, kFullUpdate, kUpdateDone},
        {"old_removed_by_the_installer", 5, 2, kMsiSuccess, kUpdateWithoutRemoval, kUpdateDone},
        {"restart_required_counts_as_success", 5, 5, kMsiSuccessRebootRequired, kFullUpdate, kUpdateDone},
        {"cancelled", 5, 5, kMsiUserExit, kUpdateWithoutRemoval, kUpdateInstallFailed},
        {"failed", 5, 5, kMsiInstallFailure, kUpdateWithoutRemoval, kUpdateInstallFailed},
        {"not_installed_before", -1, -1, kMsiSuccess, kInstallOnly, kUpdateDone},
        {"absent_before", 2, 2, kMsiSuccess, kInstallOnly, kUpdateDone},
        {"not_installed_and_failed", -1, -1, kMsiInstallFailure, kInstallOnly, kUpdateInstallFailed},
        // A reinstallation of this version resets the settings as much as an update does.
        {"this_version_reinstalled", -1, -1, kMsiSuccess, kUpdateWithoutRemoval, kUpdateDone, 5},
        {"this_version_beside_the_old", 5, 5, kMsiSuccess, kFullUpdate, kUpdateDone, 5},
    };
    for (const auto& c : cases) {
        FakeHost fresh;
        fresh.resources = host.resources;
        fresh.stateBefore = c.stateBefore;
        fresh.stateAfter = c.stateAfter;
        fresh.thisVersionState = c.thisVersionState;
        // The exit status comes from the msi result through the same mapping the launcher decodes.
        // For example, kMsiSuccessRebootRequired must still end in kUpdateDone with a removal.
        fresh.exitStatus["/i"] = ExitStatusForMsiResult(c.installResult);
        // Captures the fixture by reference, so SaveUserData writes into the shared work folder
        // whenever /save runs.
        fresh.onRun = [&](const std::string& command) {
            if (command == "/save") {
                SaveUserData();
            }
        };
        EXPECT_EQ(RunUpdate(fresh, settings), c.result) << c.name;
        EXPECT_EQ(fresh.runs, c.runs) << c.name;
        EXPECT_TRUE(fresh.warnings.empty()) << c.name;
        // The package copy is kept in every outcome, including failures.
        EXPECT_EQ(ReadPackage(), "package") << c.name;
        ExpectCleanedUp(c.name);
    }
}

// Removing the previous version here deletes the work folder. /restore can still read "saved" only
// because RunUpdate put its own copy back before starting the tool.
TEST_F(RunUpdateTest, RestoreUsesTheLaunchersCopyAfterTheOldVersionTookTheWorkFolder) {
    host.stateBefore = host.stateAfter = 5;
    std::string restoredFrom;
    host.onRun = [&](const std::string& command) {
        // A Kestrum the installer starts meanwhile takes the copy for this run's, not for a trace.
        EXPECT_TRUE(platform::NamedMutex::IsHeldElsewhere(core::kUpdateMutexName)) << command;
        if (command == "/save") {
            fs::create_directories(work());
            std::ofstream(work() / "kestrum_pw.dat") << "saved";
        } else if (command == "/x") {
            fs::remove_all(work()); // what removing the previous version may do
        } else if (command == "/restore") {
            std::ifstream in(work() / "kestrum_pw.dat");
            std::getline(in, restoredFrom);
            fs::remove_all(work());
        }
    };
    EXPECT_EQ(RunUpdate(host, settings), kUpdateDone);
    EXPECT_EQ(host.runs, kFullUpdate);
    EXPECT_EQ(restoredFrom, "saved");
    // Once the restore succeeds, the launcher's own copy must be gone.
    EXPECT_FALSE(fs::exists(temp() / "KestrumUpdates/SavedSettings"));
}

// A failing /restore must keep the saved data rather than delete it. The data is kept first under
// the data folder's Recovered folder, in a folder readable only by its owner, and the warning
// carries its path.
TEST_F(RunUpdateTest, AFailedRestoreKeepsTheCopyInTheDataFolderAndSaysWhere) {
    host.stateBefore = host.stateAfter = 5;
    host.exitStatus["/restore"] = 1;
    host.onRun = [&](const std::string& command) {
        if (command == "/save") {
            SaveUserData();
        }
    };
    EXPECT_EQ(RunUpdate(host, settings), kUpdateRestoreFailed);
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(host.warnings[0].first, kMsgSettingsNotRestored);
    const fs::path kept = ToUtf8(host.warnings[0].second);
    EXPECT_EQ(kept.parent_path(), user.dataHome() / "Kestrum/Recovered");
    EXPECT_TRUE(kept.filename().string().ends_with(" settings")) << kept;
    // Only the owner bits may be set, and all of them.
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_all);
    std::ifstream store(kept / "kestrum.gid");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(store), {}), "store");
    ExpectCleanedUp();

    // Where the data folder cannot take it, the copy stays in the temporary folder rather than being lost.
    FakeHost blocked;
    blocked.resources = host.resources;
    blocked.stateBefore = blocked.stateAfter = 5;
    blocked.exitStatus["/restore"] = 1;
    // Copies the same /save behaviour, so the work folder gets the same files as in the first run.
    blocked.onRun = host.onRun;
    fs::remove_all(user.dataHome() / "Kestrum");
    std::ofstream(user.dataHome() / "Kestrum") << "not a folder";
    EXPECT_EQ(RunUpdate(blocked, settings), kUpdateRestoreFailed);
    ASSERT_EQ(blocked.warnings.size(), 1u);
    EXPECT_EQ(fs::path(ToUtf8(blocked.warnings[0].second)), temp() / "KestrumUpdates/SavedSettings");
    EXPECT_TRUE(fs::exists(temp() / "KestrumUpdates/SavedSettings/kestrum.gid"));
    EXPECT_FALSE(fs::exists(work()));
}

// A run cut short (a power cut, a logout) leaves its copy on disk. The next run carries it over in place
// of a save when the previous version's removal took the store and the password, else keeps it in the
// data folder and updates as usual; it says which.
TEST_F(RunUpdateTest, ACopyLeftByARunCutShortIsCarriedOverOrKeptAndSaid) {
    // A SavedSettings copy from a run that did not finish is planted before each pass. In the
    // "removed" pass the data folder has no store, so the copy replaces a save: only install and
    // restore run. In the other pass the live store is kept and the copy moves to Recovered. With
    // stateBefore 2 no removal or save takes place in either pass.
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "after the removal" : "before it");
        // Clears the data folder so that the first pass starts with no store at all.
        fs::remove_all(user.dataHome() / "Kestrum");
        fs::create_directories(temp() / "KestrumUpdates/SavedSettings");
        std::ofstream(temp() / "KestrumUpdates/SavedSettings/kestrum.gid") << "saved store";
        if (!removed) {
            fs::create_directories(user.dataHome() / "Kestrum");
            std::ofstream(user.dataHome() / "Kestrum/kestrum.gid") << "store in place";
        }
        FakeHost next;
        next.resources = host.resources;
        next.stateBefore = 2;
        std::string restoredFrom;
        next.onRun = [&](const std::string& command) {
            if (command == "/restore") {
                std::ifstream in(work() / "kestrum.gid");
                std::getline(in, restoredFrom);
                // Removes the work folder as the real tool would, so the cleanup check stays
                // valid.
                fs::remove_all(work());
            }
        };
        EXPECT_EQ(RunUpdate(next, settings), kUpdateDone);
        ASSERT_EQ(next.warnings.size(), 1u);
        if (removed) {
            EXPECT_EQ(next.warnings[0].first, kMsgCutShortCarriedOver);
            EXPECT_EQ(restoredFrom, "saved store");
            EXPECT_EQ(next.runs, (std::vector<std::string>{"kestrum-msiexec /i SetupKestrum.msi /norestart",
                                                           "KestrumUpdateTool /restore"}));
        } else {
            EXPECT_EQ(next.warnings[0].first, kMsgCutShortKept);
            const fs::path kept = ToUtf8(next.warnings[0].second);
            EXPECT_EQ(kept.parent_path(), user.dataHome() / "Kestrum/Recovered");
            std::ifstream store(kept / "kestrum.gid");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(store), {}), "saved store");
            EXPECT_EQ(next.runs, kInstallOnly);
        }
        ExpectCleanedUp();
    }
}

// Each case adjusts a fresh host and a copy of the settings, then expects exactly one warning and
// an empty temporary folder. Missing or damaged resources stop the update before any child starts.
// A failed save stops it before the installer. A failed removal of the previous version still
// counts as a done update.
TEST_F(RunUpdateTest, FailuresBeforeAndAroundTheInstaller) {
    struct Case {
        const char* name;
        std::function<void(FakeHost&, UpdateSettings&)> arrange;
        std::vector<std::string> runs;
        int warning;
        std::u16string argument;
        int result;
    };
    const Case cases[] = {
        {"missing_tool_resource",
         [](FakeHost& h, UpdateSettings&) { h.resources.erase(kUpdateToolResource); },
         {},
         kMsgInstallerNotRun,
         u"",
         kUpdateFailed},
        {"damaged_package_resource",
         [](FakeHost& h, UpdateSettings&) {
             // Too few bytes to be a whole archive, so unpacking the package fails before any
             // child.
             h.resources[kSetupPackageResource] = {'P', 'K', 3, 4, 0};
         },
         {},
         kMsgInstallerNotRun,
         u"",
         kUpdateFailed},
        {"failed_save_with_the_old_version_installed",
         [](FakeHost& h, UpdateSettings&) {
             h.stateBefore = 5;
             h.exitStatus["/save"] = 1;
         },
         {"KestrumUpdateTool /save"},
         kMsgInstallerNotRun,
         u"",
         kUpdateFailed},
        {"installer_missing",
         [](FakeHost& h, UpdateSettings&) {
             h.stateBefore = 5;
             // The save has already run, so the saved data must still be cleaned up after the
             // start failure.
             h.msiexecMissing = true;
         },
         {"KestrumUpdateTool /save", "kestrum-msiexec /i SetupKestrum.msi /norestart"},
         kMsgInstallerStartFailed,
         u"2",
         kUpdateFailed},
        {"failed_removal_of_the_old_version",
         [](FakeHost& h, UpdateSettings&) {
             h.stateBefore = h.stateAfter = 5;
             h.exitStatus["/x"] = ExitStatusForMsiResult(kMsiInstallFailure);
         },
         kFullUpdate, kMsgOldVersionNotRemoved, u"", kUpdateDone},
    };
    for (const auto& c : cases) {
        FakeHost fresh;
        fresh.resources = host.resources;
        fresh.onRun = [&](const std::string& command) {
            if (command == "/save") {
                SaveUserData();
            }
        };
        UpdateSettings chosen = settings;
        c.arrange(fresh, chosen);
        EXPECT_EQ(RunUpdate(fresh, chosen), c.result) << c.name;
        EXPECT_EQ(fresh.runs, c.runs) << c.name;
        ASSERT_EQ(fresh.warnings.size(), 1u) << c.name;
        EXPECT_EQ(fresh.warnings[0].first, c.warning) << c.name;
        EXPECT_EQ(fresh.warnings[0].second, c.argument) << c.name;
        ExpectCleanedUp(c.name);
    }
}

TEST_F(RunUpdateTest, ALongTemporaryFolderStopsBeforeAnyChild) {
    // T/KestrumUpdates/SetupKestrum.msi reaches 260 units while T/SetupKestrum.msi still fits.
    std::string base = ToUtf8(settings.tempFolder) + "/";
    // room is 260 minus the 32 units of "/KestrumUpdates/SetupKestrum.msi", which is 228.
    const std::size_t room = 260 - std::string("/KestrumUpdates/SetupKestrum.msi").size();
    // Pads base with 'd' to exactly 228 units. T/ddd/KestrumUpdates/SetupKestrum.msi then reaches
    // 260, while T/ddd/SetupKestrum.msi stays at 245.
    base += std::string(room - base.size(), 'd');
    fs::create_directories(base);
    settings.tempFolder = FromUtf8(base);
    EXPECT_EQ(RunUpdate(host, settings), kUpdateFailed);
    EXPECT_TRUE(host.runs.empty());
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(host.warnings[0].first, kMsgInstallerNotRun);
    ExpectCleanedUp();
}

TEST_F(RunUpdateTest, AStaleWorkFolderIsNeverRestoredByARunThatDidNotSave) {
    // With the default state of -1 no save happens, so this folder is not this run's.
    fs::create_directories(work());
    std::ofstream(work() / "kestrum.gid") << "stale";
    EXPECT_EQ(RunUpdate(host, settings), kUpdateDone);
    EXPECT_EQ(host.runs, kInstallOnly);
    // The stale file is neither restored nor removed.
    EXPECT_TRUE(fs::exists(work() / "kestrum.gid"));
}

TEST_F(RunUpdateTest, AToolPlantedAsALinkIsNotRun) {
    // A previous version is present, so the tool would be needed for a save.
    host.stateBefore = 5;
    // The archive's member would be written through the link; the reader refuses it and nothing runs.
    const fs::path planted = user.root() / "planted-program";
    std::ofstream(planted) << "#!/bin/sh\n";
    // The link sits where the tool would be unpacked. No ExpectCleanedUp follows because the link
    // stays.
    fs::create_symlink(planted, temp() / "KestrumUpdateTool");
    EXPECT_EQ(RunUpdate(host, settings), kUpdateFailed);
    EXPECT_TRUE(host.runs.empty());
    std::ifstream in(planted);
    // The link target's content is unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "#!/bin/sh\n");
}

} // namespace
} // namespace kestrum::update
