#include "update/updates/run_update.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "core/fs/delete_helpers.h"
#include "core/fs/path_append.h"
#include "platform/dir_listing.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"
#include "platform/path.h"
#include "platform/private_file.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "update/common/msi_exit_codes.h"
#include "update/updates/extract_zip_to_folder.h"
#include "update/updates/update_messages.h"
#include "update/updatetool/copy_folder_tree.h"
#include "update/updatetool/work_folder.h"

namespace kestrum::update {

namespace {

constexpr int kInstalledState = 5;

// What OldProductState makes of the product-state query.
enum OldProduct : int {
    kOldProductInstalled = 0,
    kOldProductAbsent = 1,
    kOldProductUnknown = 2,
    kOldProductOther = 3,
};

// What became of a copy of the settings that an earlier run left.
enum class LeftCopy { None, CarriedOver, Kept, Stays };

class UpdateRun {
public:
    UpdateRun(UpdateHost& host, const UpdateSettings& settings) : host_(host), settings_(settings) {}

    int Run();

private:
    bool Path(std::u16string_view name, std::u16string& path) const {
        path = settings_.tempFolder;
        return core::AppendPath(path, name) == core::kAppendPathDone;
    }
    bool UpdatePath(std::u16string_view name, std::u16string& path) const {
        return Path(kUpdateFolderName, path) && core::AppendPath(path, name) == core::kAppendPathDone;
    }

    bool MakeUpdateFolder();
    bool ExtractZipResource(int id, std::u16string_view fileName);
    bool UnzipSetupPackage() { return Unzip(kSetupZipName); }
    bool UnzipUpdateTool() { return Unzip(kToolZipName); }
    bool Unzip(std::u16string_view zipName);
    bool MoveSetupPackage();
    bool CheckUpdateTool();
    bool RemoveFile(std::u16string_view name);
    bool RemoveUpdateZips() { return RemoveFile(kSetupZipName) && RemoveFile(kToolZipName); }
    bool RemoveUpdateTool() { return RemoveFile(kToolName); }
    void RemoveUpdateFiles();
    bool RunTool(std::u16string_view command);
    bool RunUpdateToolSave() { return RunTool(u"/save"); }
    bool RunUpdateToolRestore() { return RunTool(u"/restore"); }
    bool KeepSavedSettings();
    bool RestoredOnDisk();
    bool NothingOfTheUserInPlace();
    LeftCopy TakeUpLeftCopy();
    bool PutBackSavedSettings();
    void DropSavedSettings();
    std::u16string KeepCopyAside();
    int InstallPackage(bool& started);
    int OldProductState();
    bool AnyVersionInstalled();
    void UninstallOldProduct();
    bool RestoreSettings();

    UpdateHost& host_;
    const UpdateSettings& settings_;
};

bool UpdateRun::MakeUpdateFolder() {
    std::u16string folder;
    if (!Path(kUpdateFolderName, folder)) {
        return false;
    }
    const auto made = platform::CreateDirectory(folder, 0700);
    // An existing folder is fine; anything else of that name, a link included, is not gone through.
    return made == platform::FileResult::Ok || platform::ItemKind(folder) == platform::EntryKind::Directory;
}

bool UpdateRun::ExtractZipResource(int id, std::u16string_view fileName) {
    const auto bytes = host_.ZipResource(id);
    std::u16string path;
    if (bytes.empty() || !Path(fileName, path)) {
        return false;
    }
    // A file of an earlier run, or a link in its place, goes first: the archive is always written new.
    const auto old = platform::DeletePlainFile(path);
    return (old == platform::FileResult::Ok || old == platform::FileResult::NotFound) &&
           platform::WriteNewPrivateFile(path, bytes) == platform::kPrivateFileDone;
}

bool UpdateRun::Unzip(std::u16string_view zipName) {
    std::u16string zip;
    return Path(zipName, zip) && ExtractZipToFolder(zip, settings_.tempFolder) == kExtractDone;
}

// The unpacked package goes whether or not it could be moved: nothing of the run lies about in T.
bool UpdateRun::MoveSetupPackage() {
    std::u16string unpacked, moved;
    const bool copied = Path(kSetupPackageName, unpacked) && UpdatePath(kSetupPackageName, moved) &&
                        platform::CopyFileTo(unpacked, moved, false) == platform::FileResult::Ok;
    return RemoveFile(kSetupPackageName) && copied;
}

// The tool that runs must be the file this run unpacked: a plain file of this user, not a link.
bool UpdateRun::CheckUpdateTool() {
    std::u16string tool;
    struct stat info {};
    if (!Path(kToolName, tool) || ::lstat(platform::ToUtf8(tool).c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid()) {
        return false;
    }
    return ::chmod(platform::ToUtf8(tool).c_str(), 0700) == 0;
}

bool UpdateRun::RemoveFile(std::u16string_view name) {
    std::u16string path;
    return Path(name, path) && core::DeleteFileRetry(path) == core::kDeleteFileRetryDone;
}

void UpdateRun::RemoveUpdateFiles() {
    // A file that stays holds a part of the package only; the next run writes it anew.
    (void)RemoveUpdateZips();
    (void)RemoveUpdateTool();
}

bool UpdateRun::RunTool(std::u16string_view command) {
    std::u16string tool;
    if (!Path(kToolName, tool)) {
        return false;
    }
    const ProgramRun run = host_.Run({tool, std::u16string(command)});
    return run.started && run.exitCode == 0;
}

// Removing the previous version may take the work folder with it, so the launcher keeps its own copy.
// Both are on disk before the removal deletes the store and the password: from then on until the
// restore they may be the only copy.
bool UpdateRun::KeepSavedSettings() {
    std::u16string work, saved;
    if (!MakeWorkFolder(work) || !UpdatePath(kSavedSettingsName, saved)) {
        return false;
    }
    if (platform::ItemKind(saved) && core::DeleteFileRetry(saved) != core::kDeleteFileRetryDone) {
        return false;
    }
    return platform::CreateDirectory(saved, 0700) == platform::FileResult::Ok &&
           CopyFolderTree(work, work, saved) == kFolderTreeCopied &&
           platform::SyncFileSystemOf(saved) == platform::FileResult::Ok;
}

// The restored store, list files, skins and hive are on disk, so the copy may go.
bool UpdateRun::RestoredOnDisk() {
    const auto flushed = [](const std::u16string& path) {
        const platform::FileResult result = platform::SyncFileSystemOf(path);
        // Nothing there was restored, so nothing there needs to reach the disk.
        return result == platform::FileResult::Ok || result == platform::FileResult::NotFound;
    };
    return flushed(platform::KestrumDataFolder()) &&
           flushed(std::u16string(platform::FindFolder(platform::RegistryHivePath())));
}

// The store and the password are gone, and no failed look says otherwise: what the previous version's
// removal leaves.
bool UpdateRun::NothingOfTheUserInPlace() {
    std::u16string store = platform::KestrumDataFolder();
    struct stat info {};
    platform::RegistryValueInfo password;
    return core::AppendPath(store, kStoreFileName) == core::kAppendPathDone &&
           ::lstat(platform::ToUtf8(store).c_str(), &info) != 0 && errno == ENOENT &&
           platform::QueryValueInfo(platform::ProfileSectionKey(u"Login"), u"pw", password) ==
               platform::RegistryResult::kNotFound;
}

// A copy an earlier run left tells that it was cut short (a power cut, a logout) between its save and
// its end. When the previous version's removal has taken the user's store and password, the copy is
// the only one: this run carries it over in place of a save of its own. Otherwise it is kept in the
// data folder. The user is told either way.
LeftCopy UpdateRun::TakeUpLeftCopy() {
    std::u16string saved;
    if (!UpdatePath(kSavedSettingsName, saved)) {
        return LeftCopy::Stays;
    }
    if (platform::ItemKind(saved) != platform::EntryKind::Directory) {
        return LeftCopy::None;
    }
    if (NothingOfTheUserInPlace()) {
        host_.ShowWarning(kMsgCutShortCarriedOver, u"");
        return LeftCopy::CarriedOver;
    }
    const std::u16string kept = KeepCopyAside();
    if (kept.empty()) {
        // It can go nowhere else, and this run's save would replace it.
        host_.ShowWarning(kMsgCutShortKept, saved);
        return LeftCopy::Stays;
    }
    DropSavedSettings();
    host_.ShowWarning(kMsgCutShortKept, kept);
    return LeftCopy::Kept;
}

bool UpdateRun::PutBackSavedSettings() {
    std::u16string work, saved;
    if (RemoveWorkFolder() != kWorkFolderRemoved || !MakeWorkFolder(work) || !UpdatePath(kSavedSettingsName, saved)) {
        return false;
    }
    return CopyFolderTree(saved, saved, work) == kFolderTreeCopied;
}

// The settings are where they were, or kept aside: both copies in the temporary folder go, with any
// temporary file a killed copy left in them.
void UpdateRun::DropSavedSettings() {
    std::u16string saved;
    // What cannot be deleted is the user's own data in a folder only this user can open.
    if (UpdatePath(kSavedSettingsName, saved)) {
        (void)core::DeleteFileRetry(saved);
    }
    (void)RemoveWorkFolder();
}

// Recovered/<time> settings in the data folder, which outlives the temporary folder (a logout empties
// it); empty when the copy cannot be placed there, and then it stays where it is.
std::u16string UpdateRun::KeepCopyAside() {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
    std::u16string saved, recovered = platform::KestrumDataFolder();
    if (!UpdatePath(kSavedSettingsName, saved) ||
        core::AppendPath(recovered, kRecoveredFolderName) != core::kAppendPathDone ||
        platform::CreateDirectories(recovered, 0700) != platform::FileResult::Ok ||
        !platform::EnsurePrivateFolder(recovered)) {
        return {};
    }
    std::u16string kept = recovered;
    if (core::AppendPath(kept, platform::FromUtf8(stamp) + std::u16string(kKeptSettingsSuffix)) !=
            core::kAppendPathDone ||
        platform::CreateDirectory(kept, 0700) != platform::FileResult::Ok) {
        return {};
    }
    if (CopyFolderTree(saved, saved, kept) != kFolderTreeCopied) {
        // A part copy is no copy; the whole one stays in the temporary folder.
        (void)core::DeleteFileRetry(kept);
        return {};
    }
    return kept;
}

int UpdateRun::InstallPackage(bool& started) {
    std::u16string package;
    started = false;
    if (!UpdatePath(kSetupPackageName, package)) {
        return kMsiInstallFailure;
    }
    const ProgramRun run = host_.Run({settings_.msiexecPath, u"/i", package, u"/norestart"});
    if (!run.started) {
        host_.ShowWarning(kMsgInstallerStartFailed, platform::FromUtf8(std::to_string(run.startError)));
        return kMsiInstallFailure;
    }
    started = true;
    return run.exitCode < 0 ? kMsiInstallFailure : MsiResultForExitStatus(run.exitCode);
}

int UpdateRun::OldProductState() {
    switch (host_.QueryProductState(settings_.previousProductCode)) {
    case kInstalledState:
        return kOldProductInstalled;
    case 2:
        return kOldProductAbsent;
    case -1:
        return kOldProductUnknown;
    default:
        return kOldProductOther;
    }
}

// The previous version, or this one again: a reinstallation resets the settings as much as an update.
bool UpdateRun::AnyVersionInstalled() {
    return OldProductState() == kOldProductInstalled ||
           (!settings_.productCode.empty() && host_.QueryProductState(settings_.productCode) == kInstalledState);
}

void UpdateRun::UninstallOldProduct() {
    const ProgramRun run = host_.Run({settings_.msiexecPath, u"/x", settings_.previousProductCode, u"/quiet"});
    if (!run.started || run.exitCode != 0) {
        host_.ShowWarning(kMsgOldVersionNotRemoved, u"");
    }
}

bool UpdateRun::RestoreSettings() {
    if (PutBackSavedSettings() && RunUpdateToolRestore() && RestoredOnDisk()) {
        DropSavedSettings();
        return true;
    }
    std::u16string kept = KeepCopyAside();
    if (kept.empty()) {
        // Nowhere else to keep it: the copy stays in the temporary folder rather than being lost.
        (void)UpdatePath(kSavedSettingsName, kept);
        (void)RemoveWorkFolder();
    } else {
        DropSavedSettings();
    }
    host_.ShowWarning(kMsgSettingsNotRestored, kept);
    return false;
}

int UpdateRun::Run() {
    if (!MakeUpdateFolder()) {
        host_.ShowWarning(kMsgInstallerNotRun, u"");
        return kUpdateFailed;
    }
    const bool unpacked = ExtractZipResource(kSetupPackageResource, kSetupZipName) && UnzipSetupPackage() &&
                          MoveSetupPackage() && ExtractZipResource(kUpdateToolResource, kToolZipName) &&
                          UnzipUpdateTool() && CheckUpdateTool();
    const LeftCopy left = unpacked ? TakeUpLeftCopy() : LeftCopy::None;
    if (!unpacked || left == LeftCopy::Stays) {
        RemoveUpdateFiles();
        host_.ShowWarning(kMsgInstallerNotRun, u"");
        return kUpdateFailed;
    }

    // Only settings that this run saved, or the only copy a run cut short left, are ever restored; a
    // work folder left by an earlier run is not.
    const bool carried = left == LeftCopy::CarriedOver;
    const bool saved = carried || AnyVersionInstalled();
    if (saved && !carried && !(RunUpdateToolSave() && KeepSavedSettings())) {
        // Nothing was changed yet: the settings are all in their places.
        DropSavedSettings();
        RemoveUpdateFiles();
        host_.ShowWarning(kMsgInstallerNotRun, u"");
        return kUpdateFailed;
    }

    bool started = false;
    const int installed = InstallPackage(started);
    if (!started) {
        // The settings are in their places, unless the copy is their only one.
        if (carried) {
            (void)RestoreSettings();
        } else if (saved) {
            DropSavedSettings();
        }
        RemoveUpdateFiles();
        return kUpdateFailed;
    }
    const bool succeeded = installed == kMsiSuccess || installed == kMsiSuccessRebootRequired;
    // The previous version goes before the restore, as its removal may clear the settings.
    if (succeeded && OldProductState() == kOldProductInstalled) {
        UninstallOldProduct();
    }
    const bool restored = !saved || RestoreSettings();
    RemoveUpdateFiles();
    if (!succeeded) {
        return kUpdateInstallFailed;
    }
    return restored ? kUpdateDone : kUpdateRestoreFailed;
}

} // namespace

int RunUpdate(UpdateHost& host, const UpdateSettings& settings) {
    // While it is held, the copy of the settings is this run's, not the trace of one cut short. A
    // mutex that cannot be made changes nothing of the run but that trace's notice.
    platform::NamedMutex running;
    (void)running.Create(core::kUpdateMutexName, true);
    return UpdateRun(host, settings).Run();
}

} // namespace kestrum::update
