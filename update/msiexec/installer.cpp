#include "update/msiexec/installer.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "core/archive/archive_paths.h"
#include "core/fs/delete_helpers.h"
#include "core/protect/data_protection.h"
#include "platform/dir_listing.h"
#include "platform/file_below.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"
#include "platform/path.h"
#include "platform/private_file.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "update/common/msi_exit_codes.h"
#include "update/common/run_program.h"
#include "update/msiexec/default_applications.h"
#include "update/msiexec/desktop_integration.h"
#include "update/msiexec/made_folders.h"
#include "update/msiexec/package.h"
#include "update/msiexec/product_database.h"

namespace kestrum::update {

namespace {

constexpr std::u16string_view kInstallerMutex = u"KestrumInstaller";
// A running drop target keeps the old program in memory until it is started again.
constexpr std::u16string_view kTargetMutex = u"KESTRUM_TARGET";
constexpr std::u16string_view kSourceDir = u"[SourceDir]";
constexpr std::size_t kMaxDataFileBytes = 16 * 1024 * 1024;
constexpr std::u16string_view kAutostartFolder = u"autostart";

class Report {
public:
    explicit Report(bool quiet) : quiet_(quiet) {}
    void Progress(const std::u16string& line) const {
        if (!quiet_) {
            std::cout << "kestrum-msiexec: " << platform::ToUtf8(line) << std::endl;
        }
    }
    void Problem(const std::u16string& line) const {
        std::cerr << "kestrum-msiexec: " << platform::ToUtf8(line) << std::endl;
    }

private:
    bool quiet_;
};

std::u16string Parent(const std::u16string& path) {
    const auto slash = path.rfind(u'/');
    return slash == std::u16string::npos || slash == 0 ? std::u16string(u"/") : path.substr(0, slash);
}

std::u16string BaseName(const std::u16string& path) {
    const auto slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The staging folder of one run, deleted with everything in it at the end.
class StagingFolder {
public:
    StagingFolder() {
        const std::u16string base = platform::PrivateTempFolder();
        if (!base.empty()) {
            std::string pattern = platform::ToUtf8(base) + "/msi-XXXXXX";
            if (::mkdtemp(pattern.data()) != nullptr) {
                path_ = platform::FromUtf8(pattern);
            }
        }
    }
    ~StagingFolder() {
        if (!path_.empty()) {
            // A leftover staging folder holds installer files only.
            (void)core::DeleteFolderTree(path_);
        }
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const std::u16string& path() const { return path_; }

private:
    std::u16string path_;
};

// "program arg ..." split at blanks; the program is the installed one unless it starts with [SourceDir],
// which stands for the unpacked package in every word.
std::vector<std::u16string> ActionArguments(const std::u16string& line, const std::u16string& sourceDir,
                                            const std::u16string& libFolder) {
    std::vector<std::u16string> words;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = std::min(line.find(u' ', start), line.size());
        if (end > start) {
            std::u16string word = line.substr(start, end - start);
            if (word.starts_with(kSourceDir)) {
                word.replace(0, kSourceDir.size(), sourceDir);
            } else if (words.empty()) {
                word = libFolder + u"/" + word;
            }
            words.push_back(std::move(word));
        }
        start = end + 1;
    }
    return words;
}

// The words of a command as it runs, for the user to read.
std::u16string CommandText(const std::vector<std::u16string>& arguments) {
    std::u16string text;
    for (const auto& word : arguments) {
        text += (text.empty() ? u"" : u" ") + word;
    }
    return text;
}

// An action that fails is reported and the run goes on, so that the other actions (the restore of the
// user's settings among them) still run; false when it failed.
bool RunAction(const std::u16string& line, const std::u16string& sourceDir, const InstallLayout& layout,
               const InstallOptions& options, const Report& report) {
    if (line.empty()) {
        return true;
    }
    const auto arguments = ActionArguments(line, sourceDir, layout.libFolder);
    const std::u16string shown = CommandText(arguments);
    report.Progress(u"running " + shown);
    if (!arguments.empty() && arguments.front().starts_with(sourceDir + u"/")) {
        // The package's own tool comes out of the archive without its execute bit.
        ::chmod(platform::ToUtf8(arguments.front()).c_str(), 0700);
    }
    const auto environment = EnvironmentWithoutDisplay();
    const ProgramRun run = RunProgram(arguments, options.actionTimeoutMs, &environment);
    if (!run.started) {
        report.Problem(u"the action \"" + shown + u"\" could not be started (error " +
                       platform::FromUtf8(std::to_string(run.startError)) + u")");
    } else if (run.timedOut) {
        report.Problem(u"the action \"" + shown + u"\" did not end in time and was stopped");
    } else if (run.exitCode != 0) {
        report.Problem(u"the action \"" + shown + u"\" failed (exit code " +
                       platform::FromUtf8(std::to_string(run.exitCode)) + u")");
    } else {
        return true;
    }
    return false;
}

bool PrepareTarget(const std::u16string& target) {
    if (platform::CreateDirectories(Parent(target), 0755) != platform::FileResult::Ok) {
        return false;
    }
    const auto kind = platform::ItemKind(target);
    // A link of an earlier installation is replaced itself, never written through.
    return !kind || *kind == platform::EntryKind::File ||
           (*kind == platform::EntryKind::Link && platform::DeletePlainFile(target) == platform::FileResult::Ok);
}

bool CopyWithMode(const std::u16string& source, const std::u16string& target, mode_t mode) {
    return PrepareTarget(target) && platform::CopyFileTo(source, target, false) == platform::FileResult::Ok &&
           ::chmod(platform::ToUtf8(target).c_str(), mode) == 0;
}

struct PlannedFile {
    std::u16string source;
    std::u16string target;
    enum class How { kProgram, kFile, kData, kDesktopEntry, kAutostartEntry, kLauncher } how;
    // A file below the data or the configuration folder: that folder and the path below it.
    std::u16string root = {};
    std::u16string below = {};
    // An item of the target's name is kept, not replaced: the user's own sign-in entry.
    bool keepExisting = false;
};

// Below the data and configuration folders every step is gone through by descriptor, so that a link planted
// on the way (a shared data folder, a desktop folder made a link) never leads an installed file elsewhere.
platform::FileResult WriteFileBelowRoot(const PlannedFile& file, const InstallLayout& layout) {
    std::vector<std::uint8_t> bytes;
    if (platform::ReadPrivateFile(file.source, bytes, kMaxDataFileBytes) != platform::kPrivateFileDone) {
        return platform::FileResult::Failed;
    }
    std::string text(bytes.begin(), bytes.end());
    if (file.how != PlannedFile::How::kData) {
        text = ExpandDesktopEntry(std::move(text), layout.binFolder);
    }
    const std::span content(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return file.keepExisting ? platform::CreateFileBelow(file.root, file.below, content, 0644)
                             : platform::WriteFileBelow(file.root, file.below, content, 0644);
}

bool MakeLauncher(const std::u16string& program, const std::u16string& launcher) {
    return PrepareTarget(launcher) &&
           (!platform::ItemKind(launcher) || platform::DeletePlainFile(launcher) == platform::FileResult::Ok) &&
           ::symlink(platform::ToUtf8(program).c_str(), platform::ToUtf8(launcher).c_str()) == 0;
}

// Whether an installation of any product put this file, so that it is the installer's to replace or remove.
bool InstalledByUs(const std::u16string& path, const std::vector<ProductRecord>& installed) {
    return std::any_of(installed.begin(), installed.end(), [&](const ProductRecord& record) {
        return std::find(record.files.begin(), record.files.end(), path) != record.files.end();
    });
}

std::u16string AutostartBelow(const std::u16string& name) {
    return std::u16string(kAutostartFolder) + u"/" + name;
}

std::vector<PlannedFile> PlanFiles(const PackageManifest& manifest, const std::u16string& staging,
                                   const InstallLayout& layout, bool autostart,
                                   const std::vector<ProductRecord>& installed) {
    std::vector<PlannedFile> plan;
    for (const auto& file : manifest.files) {
        const std::u16string target = layout.libFolder + u"/" + file.path;
        plan.push_back({staging + u"/lib/" + file.path, target,
                        file.kind == FileKind::kFile ? PlannedFile::How::kFile : PlannedFile::How::kProgram});
        if (file.kind == FileKind::kLauncher) {
            plan.push_back({target, layout.binFolder + u"/" + BaseName(file.path), PlannedFile::How::kLauncher});
        }
    }
    for (const auto& path : manifest.dataFiles) {
        plan.push_back({staging + u"/share/" + path, layout.dataHome + u"/" + path,
                        path.ends_with(u".desktop") ? PlannedFile::How::kDesktopEntry : PlannedFile::How::kData,
                        layout.dataHome, path});
    }
    for (const auto& name : autostart ? manifest.autostartEntries : std::vector<std::u16string>()) {
        const std::u16string below = AutostartBelow(name);
        const std::u16string target = layout.configHome + u"/" + below;
        plan.push_back({staging + u"/" + below, target, PlannedFile::How::kAutostartEntry, layout.configHome, below,
                        !InstalledByUs(target, installed)});
    }
    return plan;
}

// A package brings desktop entries, file types and icons to the data folder, never a file in the place of
// what the user keeps there: the key store and list files, the protection key, the settings hive, the
// product records.
bool ReplacesUserData(const PlannedFile& file) {
    if (file.how != PlannedFile::How::kData && file.how != PlannedFile::How::kDesktopEntry) {
        return false;
    }
    const std::u16string kept[] = {
        platform::KestrumDataFolder(), std::u16string(platform::FindFolder(core::ProtectKeyPath())),
        std::u16string(platform::FindFolder(platform::RegistryHivePath())), ProductDatabaseFolder()};
    return std::any_of(std::begin(kept), std::end(kept),
                       [&](const std::u16string& folder) { return core::zip::LiesWithin(file.target, folder); });
}

platform::FileResult PutFile(const PlannedFile& file, const InstallLayout& layout) {
    const auto done = [](bool put) { return put ? platform::FileResult::Ok : platform::FileResult::Failed; };
    switch (file.how) {
    case PlannedFile::How::kProgram:
        return done(CopyWithMode(file.source, file.target, 0755));
    case PlannedFile::How::kFile:
        return done(CopyWithMode(file.source, file.target, 0644));
    case PlannedFile::How::kData:
    case PlannedFile::How::kDesktopEntry:
    case PlannedFile::How::kAutostartEntry:
        return WriteFileBelowRoot(file, layout);
    case PlannedFile::How::kLauncher:
        return done(MakeLauncher(file.source, file.target));
    }
    return platform::FileResult::Failed;
}

// The user's own sign-in entry of that name is theirs: neither this installation nor a removal touches it.
void ReportKeptEntry(const std::u16string& path, const Report& report) {
    report.Problem(path + u" is kept as it is: it was not made by the installer, and it says whether the program "
                          u"starts at sign-in");
}

void ReportProblems(const std::vector<std::u16string>& problems, const Report& report) {
    for (const auto& problem : problems) {
        report.Problem(problem);
    }
}

// A question on the terminal; an empty answer, or one that is neither yes nor no, takes the default.
bool AskOnTerminal(const std::string& question, bool byDefault) {
    std::cout << question << (byDefault ? " [Y/n] " : " [y/N] ") << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    if (answer == "y" || answer == "Y" || answer == "yes") {
        return true;
    }
    if (answer == "n" || answer == "N" || answer == "no") {
        return false;
    }
    return byDefault;
}

// Whether the package's sign-in entries go in: as AUTOSTART says; else as an earlier installation of the
// product left them (its entry still in place), yes for a first one, and on the terminal the user decides.
bool AutostartWanted(const PackageManifest& manifest, const std::vector<ProductRecord>& installed,
                     const InstallLayout& layout, const InstallOptions& options) {
    if (manifest.autostartEntries.empty()) {
        return false;
    }
    if (options.autostart) {
        return *options.autostart;
    }
    const bool earlier = std::any_of(installed.begin(), installed.end(),
                                     [&](const ProductRecord& r) { return r.upgradeCode == manifest.upgradeCode; });
    const bool inPlace = std::any_of(manifest.autostartEntries.begin(), manifest.autostartEntries.end(),
                                     [&](const std::u16string& name) {
                                         const std::u16string path = layout.configHome + u"/" + AutostartBelow(name);
                                         return InstalledByUs(path, installed) && platform::ItemKind(path).has_value();
                                     });
    const bool byDefault = !earlier || inPlace;
    return options.askFirst ? AskOnTerminal("Start " + platform::ToUtf8(manifest.name) + " at sign-in?", byDefault)
                            : byDefault;
}

// Declined sign-in entries that an earlier installation put go; the user's own stay. False when one could not
// be removed.
bool RemoveDeclinedAutostart(const PackageManifest& manifest, const std::vector<ProductRecord>& installed,
                             const InstallLayout& layout, const Report& report) {
    bool removed = true;
    for (const auto& name : manifest.autostartEntries) {
        const std::u16string below = AutostartBelow(name);
        const std::u16string path = layout.configHome + u"/" + below;
        if (!InstalledByUs(path, installed)) {
            continue;
        }
        const platform::FileResult deleted = platform::DeleteFileBelow(layout.configHome, below);
        if (deleted != platform::FileResult::Ok && deleted != platform::FileResult::NotFound) {
            report.Problem(u"cannot remove " + path);
            removed = false;
        }
    }
    return removed;
}

// What this installation makes beside its files (the folders on their way, the product database's
// folders and the default-applications list), with what earlier installations of its family made: an
// upgrade over them finds those already there.
std::vector<std::u16string> MadeByInstallation(const ProductRecord& record, const std::vector<ProductRecord>& installed,
                                               const InstallLayout& layout) {
    std::vector<std::u16string> made;
    for (const auto& earlier : installed) {
        if (earlier.upgradeCode == record.upgradeCode) {
            made.insert(made.end(), earlier.made.begin(), earlier.made.end());
        }
    }
    const std::u16string list = layout.configHome + u"/" + std::u16string(kDefaultApplicationsList);
    std::vector<std::u16string> ways = record.files;
    ways.push_back(list);
    ways.push_back(ProductDatabaseFolder() + u"/" + record.productCode + u".ini");
    std::vector<std::u16string> missing = MissingFolders(ways);
    if (!record.defaults.empty() && !platform::ItemKind(list)) {
        missing.push_back(list);
    }
    for (auto& path : missing) {
        if (std::find(made.begin(), made.end(), path) == made.end()) {
            made.push_back(std::move(path));
        }
    }
    return made;
}

bool InUpgradeRange(const ProductRecord& record, const PackageManifest& manifest) {
    return record.upgradeCode == manifest.upgradeCode && record.productCode != manifest.productCode &&
           !manifest.upgradeMinVersion.empty() && CompareVersions(record.version, manifest.upgradeMinVersion) >= 0 &&
           (manifest.upgradeMaxVersion.empty() || CompareVersions(record.version, manifest.upgradeMaxVersion) <= 0);
}

int Install(const std::u16string& packagePath, const InstallOptions& options, const Report& report) {
    StagingFolder staging;
    if (staging.path().empty()) {
        report.Problem(u"no private temporary folder");
        return kMsiInstallFailure;
    }
    PackageManifest manifest;
    const int opened = OpenPackage(packagePath, staging.path(), manifest);
    if (opened != kPackageOpened) {
        report.Problem(opened == kPackageUnreadable ? u"the package cannot be opened: " + packagePath
                                                    : u"the package is not valid: " + packagePath);
        return opened == kPackageUnreadable ? kMsiPackageOpenFailed : kMsiInstallFailure;
    }
    if (options.askFirst && !AskOnTerminal("Install " + platform::ToUtf8(manifest.name) + " " +
                                               platform::ToUtf8(manifest.version) + " for this user?",
                                           false)) {
        return kMsiUserExit;
    }
    const InstallLayout layout = UserInstallLayout();
    const auto installed = ListProductRecords();
    const bool autostart = AutostartWanted(manifest, installed, layout, options);
    const bool oldAppFound = std::any_of(installed.begin(), installed.end(),
                                         [&](const ProductRecord& r) { return InUpgradeRange(r, manifest); });
    if (oldAppFound) {
        // The save's own failure shows in the restore.
        (void)RunAction(manifest.confSaveWhenUpdate, staging.path(), layout, options, report);
    }

    auto plan = PlanFiles(manifest, staging.path(), layout, autostart, installed);
    if (const auto refused = std::find_if(plan.begin(), plan.end(), ReplacesUserData); refused != plan.end()) {
        report.Problem(u"the package is not valid: its file " + refused->below +
                       u" would replace data of the user's own");
        return kMsiInstallFailure;
    }
    std::erase_if(plan, [&](const PlannedFile& file) {
        const bool kept = file.keepExisting && platform::ItemKind(file.target).has_value();
        if (kept) {
            ReportKeptEntry(file.target, report);
        }
        return kept;
    });
    ProductRecord record{manifest.productCode,
                         manifest.upgradeCode,
                         manifest.version,
                         manifest.name,
                         {},
                         manifest.removeActions,
                         {},
                         {}};
    for (const auto& file : plan) {
        record.files.push_back(file.target);
    }
    for (const auto& entry : manifest.defaults) {
        record.defaults.push_back(entry.mimeType + u" " + entry.desktopEntry);
    }
    record.made = MadeByInstallation(record, installed, layout);
    // Recorded before the first file is put, so that a broken installation can still be removed.
    if (!SaveProductRecord(record)) {
        report.Problem(u"the product record cannot be written in " + ProductDatabaseFolder());
        return kMsiInstallFailure;
    }
    report.Progress(u"installing " + manifest.name + u" " + manifest.version + u" into " + layout.libFolder);
    for (const auto& file : plan) {
        const platform::FileResult put = PutFile(file, layout);
        if (put == platform::FileResult::AlreadyExists && file.keepExisting) {
            // Made by the user while this installation ran: theirs, and no longer in the record.
            ReportKeptEntry(file.target, report);
            std::erase(record.files, file.target);
            if (!SaveProductRecord(record)) {
                report.Problem(u"the product record cannot be written in " + ProductDatabaseFolder());
                return kMsiInstallFailure;
            }
        } else if (put != platform::FileResult::Ok) {
            report.Problem(u"cannot write " + file.target);
            return kMsiInstallFailure;
        }
    }
    const bool declinedRemoved = autostart || RemoveDeclinedAutostart(manifest, installed, layout, report);
    std::vector<std::u16string> problems;
    RefreshDesktopDatabases(layout.dataHome, problems);
    SetDefaultApplications(manifest.defaults, problems);
    ReportProblems(problems, report);

    // A registration that failed leaves a product that does not work as installed: the files stay (it
    // can be removed or installed again), and the installation is reported as failed.
    bool actionsDone = true;
    for (const auto& action : manifest.commitActions) {
        actionsDone = RunAction(action, staging.path(), layout, options, report) && actionsDone;
    }
    if (oldAppFound) {
        actionsDone = RunAction(manifest.confRestoreWhenUpdate, staging.path(), layout, options, report) && actionsDone;
    }
    if (!actionsDone || !declinedRemoved) {
        return kMsiInstallFailure;
    }
    return platform::NamedMutex::IsHeldElsewhere(kTargetMutex) ? kMsiSuccessRebootRequired : kMsiSuccess;
}

// A data file or a sign-in entry goes as it came, by descriptor below its folder.
platform::FileResult RemoveInstalledFile(const std::u16string& file, const InstallLayout& layout) {
    for (const std::u16string* root : {&layout.dataHome, &layout.configHome}) {
        const std::u16string prefix = *root + u"/";
        if (file.starts_with(prefix)) {
            return platform::DeleteFileBelow(*root, std::u16string_view(file).substr(prefix.size()));
        }
    }
    return platform::DeletePlainFile(file);
}

// The record's defaults that no other installed product made too.
std::vector<DefaultApplication> OwnDefaults(const ProductRecord& record, const std::vector<ProductRecord>& others) {
    std::vector<DefaultApplication> own;
    for (const auto& line : record.defaults) {
        const bool shared = std::any_of(others.begin(), others.end(), [&](const ProductRecord& r) {
            return std::find(r.defaults.begin(), r.defaults.end(), line) != r.defaults.end();
        });
        const auto blank = line.find(u' ');
        if (!shared && blank != std::u16string::npos) {
            own.push_back({line.substr(0, blank), line.substr(blank + 1)});
        }
    }
    return own;
}

int Uninstall(std::u16string_view productCode, const InstallOptions& options, const Report& report) {
    ProductRecord record;
    if (!LoadProductRecord(productCode, record)) {
        report.Problem(u"this product is not installed: " + std::u16string(productCode));
        return kMsiUnknownProduct;
    }
    const auto others = [&] {
        auto all = ListProductRecords();
        std::erase_if(all, [&](const ProductRecord& r) { return r.productCode == record.productCode; });
        return all;
    }();
    const InstallLayout layout = UserInstallLayout();
    // The programs' own clean-up runs only when the last version of the product goes: a newer version
    // installed beside this one keeps its registration and the user's data.
    const bool familyRemains = std::any_of(others.begin(), others.end(),
                                           [&](const ProductRecord& r) { return r.upgradeCode == record.upgradeCode; });
    if (!familyRemains) {
        // Reported, but the removal goes on: a clean-up that cannot succeed must not keep the product from
        // ever being removed.
        for (const auto& action : record.removeActions) {
            (void)RunAction(action, layout.libFolder, layout, options, report);
        }
    }
    report.Progress(u"removing " + record.name + u" " + record.version);
    bool removed = true;
    for (const auto& file : record.files) {
        const bool shared = std::any_of(others.begin(), others.end(), [&](const ProductRecord& r) {
            return std::find(r.files.begin(), r.files.end(), file) != r.files.end();
        });
        if (shared) {
            continue;
        }
        const platform::FileResult deleted = RemoveInstalledFile(file, layout);
        if (deleted == platform::FileResult::NotFound) {
            continue;
        }
        if (deleted != platform::FileResult::Ok) {
            report.Problem(u"cannot remove " + file);
            removed = false;
        }
    }
    std::vector<std::u16string> problems;
    RefreshAfterRemoval(layout.dataHome, record.made, problems);
    const std::u16string list = layout.configHome + u"/" + std::u16string(kDefaultApplicationsList);
    RemoveDefaultApplications(
        layout.configHome, OwnDefaults(record, others),
        std::find(record.made.begin(), record.made.end(), list) != record.made.end() && !familyRemains, problems);
    ReportProblems(problems, report);
    if (!removed || !DeleteProductRecord(record.productCode)) {
        return kMsiInstallFailure;
    }
    RemoveEmptyMadeFolders(record.made);
    return kMsiSuccess;
}

// One installation at a time, whichever way it was started.
template <typename Work> int UnderInstallerLock(const Report& report, Work work) {
    platform::NamedMutex lock;
    const auto created = lock.Create(kInstallerMutex, true);
    if (created == platform::MutexCreateResult::kAlreadyExists) {
        report.Problem(u"another installation is in progress");
        return kMsiAlreadyRunning;
    }
    if (created != platform::MutexCreateResult::kCreated) {
        report.Problem(u"the installer lock cannot be taken");
        return kMsiInstallFailure;
    }
    const int result = work();
    // The lock goes with the process too.
    (void)lock.Release();
    return result;
}

} // namespace

InstallLayout UserInstallLayout() {
    const std::u16string home = platform::HomeFolder();
    return {home + u"/.local/lib/kestrum", home + u"/.local/bin", platform::AppDataFolder(), platform::ConfigFolder()};
}

int InstallPackage(const std::u16string& packagePath, const InstallOptions& options) {
    const Report report(options.quiet);
    return UnderInstallerLock(report, [&] { return Install(packagePath, options, report); });
}

int UninstallProduct(std::u16string_view productCode, const InstallOptions& options) {
    const Report report(options.quiet);
    if (!IsProductCode(productCode)) {
        report.Problem(u"not a product code: " + std::u16string(productCode));
        return kMsiInvalidCommandLine;
    }
    return UnderInstallerLock(report, [&] { return Uninstall(NormalProductCode(productCode), options, report); });
}

} // namespace kestrum::update
