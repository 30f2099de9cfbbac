/*
 * Builds the work folder path from the disk temporary folder and kWorkFolderName. Every item path
 * goes through MakeWorkFolder, so even a restore read creates the folder when it is missing.
 */
#include "update/updatetool/work_folder.h"

#include "core/fs/delete_helpers.h"
#include "core/fs/path_append.h"
#include "platform/dir_listing.h"
#include "platform/folders.h"

namespace kestrum::update {

namespace {

bool WorkFolderPath(std::u16string& folder) {
    folder = platform::DiskTempFolder();
    // An empty temporary folder path is refused rather than giving a relative KestrumTmp.
    return !folder.empty() && core::AppendPath(folder, kWorkFolderName) == core::kAppendPathDone;
}

} // namespace

bool MakeWorkFolder(std::u16string& folder) {
    return WorkFolderPath(folder) && platform::EnsurePrivateFolder(folder);
}

bool WorkItemPath(std::u16string_view name, std::u16string& path) {
    return MakeWorkFolder(path) && core::AppendPath(path, name) == core::kAppendPathDone;
}

int RemoveWorkFolder() {
    std::u16string folder;
    if (!WorkFolderPath(folder)) {
        return kWorkFolderNotRemoved;
    }
    if (!platform::ItemKind(folder)) {
        return kWorkFolderRemoved;
    }
    return core::DeleteFolderTree(folder) == core::kFolderTreeDeleted ? kWorkFolderRemoved : kWorkFolderNotRemoved;
}

} // namespace kestrum::update
