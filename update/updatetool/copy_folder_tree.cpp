/*
 * Walks one folder level with the platform directory listing. For each entry it builds the source
 * path from folder and the entry name, and the target path from destinationRoot plus the part of
 * that source path after sourceRoot. Subfolders are created and then walked by a recursive call,
 * and files are copied. The first failure anywhere returns kFolderTreeNotCopied at once, so a
 * partly copied tree can be left behind.
 */
#include "update/updatetool/copy_folder_tree.h"

#include <vector>

#include "core/fs/path_append.h"
#include "platform/dir_listing.h"
#include "platform/file_ops.h"

namespace kestrum::update {

int CopyFolderTree(const std::u16string& folder, const std::u16string& sourceRoot,
                   const std::u16string& destinationRoot) {
    // Guards the substr below: if folder does not start with sourceRoot, the relative tail cut
    // from the source path would be meaningless.
    if (folder.compare(0, sourceRoot.size(), sourceRoot) != 0) {
        return kFolderTreeNotCopied;
    }
    std::vector<platform::DirEntry> entries;
    if (platform::ListDirectory(folder, entries) != platform::FileResult::Ok) {
        return kFolderTreeNotCopied;
    }
    for (const auto& entry : entries) {
        if (entry.kind == platform::EntryKind::Link || entry.kind == platform::EntryKind::Other) {
            continue;
        }
        std::u16string source = folder;
        std::u16string target = destinationRoot;
        // Example: with sourceRoot /s, folder /s/a and entry b, source becomes /s/a/b and target
        // is destinationRoot extended by the text /a/b.
        if (!entry.exactName || core::AppendPath(source, entry.name) != core::kAppendPathDone ||
            core::AppendPathText(target, std::u16string_view(source).substr(sourceRoot.size())) !=
                core::kAppendPathDone) {
            return kFolderTreeNotCopied;
        }
        if (entry.kind == platform::EntryKind::Directory) {
            const auto made = platform::CreateDirectory(target, 0700);
            // An existing folder is fine; a file or a link of that name is not gone through.
            if ((made != platform::FileResult::Ok && platform::ItemKind(target) != platform::EntryKind::Directory) ||
                CopyFolderTree(source, sourceRoot, destinationRoot) != kFolderTreeCopied) {
                return kFolderTreeNotCopied;
            }
        } else if (platform::CopyFileTo(source, target, false) != platform::FileResult::Ok) {
            return kFolderTreeNotCopied;
        }
    }
    return kFolderTreeCopied;
}

} // namespace kestrum::update
