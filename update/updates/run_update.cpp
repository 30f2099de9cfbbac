#include "update/updates/run_update.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/fs/delete_helpers.h"
#include "core/fs/path_append.h"
#include "platform/dir_listing.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/private_file.h"
#include "platform/text.h"
#include "update/common/msi_exit_codes.h"
#include "update/updates/extract_zip_to_folder.h"
#include "update/updates/update_messages.h"
#include "update/updatetool/copy_folder_tree.h"
#include "update/updatetool/work_folder.h"

namespace kestrum::update {

namespace {

constexpr int kInstalledState = 5;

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
    bool Unzip(std::u16string_view zipName);
    bool MoveSetupPackage();
    bool CheckUpdateTool();
    bool RemoveFile(std::u16string_view name);
    void RemoveUpdateFiles();
    bool RunTool(std::u16string_view command);
    bool KeepSavedSettings();
    bool PutBackSavedSettings();
    int InstallPackage(bool& started);
    void UninstallOldProduct();
    void RestoreSettings();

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

bool UpdateRun::MoveSetupPackage() {
    std::u16string unpacked, moved;
    if (!Path(kSetupPackageName, unpacked) || !UpdatePath(kSetupPackageName, moved) ||
        platform::CopyFileTo(unpacked, moved, false) != platform::FileResult::Ok) {
        return false;
    }
    return RemoveFile(kSetupPackageName);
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
    if (!Path(name, path)) {
        return false;
    }
    const auto removed = core::DeleteFileRetry(path);
    return removed == core::kDeleteFileRetryDone;
}

// The unpacked package goes too when it could not be moved: nothing of the run lies about in T.
void UpdateRun::RemoveUpdateFiles() {
    RemoveFile(kSetupPackageName);
    RemoveFile(kSetupZipName);
    RemoveFile(kToolZipName);
    RemoveFile(kToolName);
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
bool UpdateRun::KeepSavedSettings() {
    std::u16string work, saved;
    if (!MakeWorkFolder(work) || !UpdatePath(kSavedSettingsName, saved)) {
        return false;
    }
    if (platform::ItemKind(saved) && core::DeleteFileRetry(saved) != core::kDeleteFileRetryDone) {
        return false;
    }
    return platform::CreateDirectory(saved, 0700) == platform::FileResult::Ok &&
           CopyFolderTree(work, work, saved) == kFolderTreeCopied;
}

bool UpdateRun::PutBackSavedSettings() {
    std::u16string work, saved;
    if (RemoveWorkFolder() != kWorkFolderRemoved || !MakeWorkFolder(work) || !UpdatePath(kSavedSettingsName, saved)) {
        return false;
    }
    return CopyFolderTree(saved, saved, work) == kFolderTreeCopied;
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

void UpdateRun::UninstallOldProduct() {
    const ProgramRun run = host_.Run({settings_.msiexecPath, u"/x", settings_.previousProductCode, u"/quiet"});
    if (!run.started || run.exitCode != 0) {
        host_.ShowWarning(kMsgOldVersionNotRemoved, u"");
    }
}

void UpdateRun::RestoreSettings() {
    std::u16string saved;
    UpdatePath(kSavedSettingsName, saved);
    if (PutBackSavedSettings() && RunTool(u"/restore")) {
        // A copy that stays is replaced before the next run saves again.
        (void)core::DeleteFileRetry(saved);
        return;
    }
    host_.ShowWarning(kMsgSettingsNotRestored, saved);
}

int UpdateRun::Run() {
    if (!MakeUpdateFolder()) {
        host_.ShowWarning(kMsgInstallerNotRun, u"");
        return kUpdateFailed;
    }
    const bool unpacked = ExtractZipResource(kSetupPackageResource, kSetupZipName) && Unzip(kSetupZipName) &&
                          MoveSetupPackage() && ExtractZipResource(kUpdateToolResource, kToolZipName) &&
                          Unzip(kToolZipName) && CheckUpdateTool();
    if (!unpacked) {
        RemoveUpdateFiles();
        host_.ShowWarning(kMsgInstallerNotRun, u"");
        return kUpdateFailed;
    }

    // Only settings that this run saved are ever restored; a work folder left by an earlier run is not.
    const bool saved = host_.QueryProductState(settings_.previousProductCode) == kInstalledState;
    if (saved && !(RunTool(u"/save") && KeepSavedSettings())) {
        RemoveUpdateFiles();
        host_.ShowWarning(kMsgInstallerNotRun, u"");
        return kUpdateFailed;
    }

    bool started = false;
    const int installed = InstallPackage(started);
    if (!started) {
        // Nothing was changed, so the copy of the settings has no use left.
        std::u16string copy;
        if (saved && UpdatePath(kSavedSettingsName, copy)) {
            // A copy that stays is replaced before the next run saves again.
            (void)core::DeleteFileRetry(copy);
        }
        RemoveUpdateFiles();
        return kUpdateFailed;
    }
    const bool succeeded = installed == kMsiSuccess || installed == kMsiSuccessRebootRequired;
    // The previous version goes before the restore, as its removal may clear the settings.
    if (succeeded && host_.QueryProductState(settings_.previousProductCode) == kInstalledState) {
        UninstallOldProduct();
    }
    if (saved) {
        RestoreSettings();
    }
    RemoveUpdateFiles();
    return succeeded ? kUpdateDone : kUpdateInstallFailed;
}

} // namespace

int RunUpdate(UpdateHost& host, const UpdateSettings& settings) {
    return UpdateRun(host, settings).Run();
}

} // namespace kestrum::update
