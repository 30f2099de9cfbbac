// Copying a folder tree, the installed skins, between the program's data folder and the work folder.
#pragma once

#include <string>

namespace kestrum::update {

enum CopyFolderTreeResult : int {
    kFolderTreeNotCopied = 0,
    kFolderTreeCopied = 1,
};

// Copies every file and folder below `folder` to the same place below destinationRoot (folder lies at or
// below sourceRoot). Links are neither followed nor copied. Stops at the first entry that cannot be
// copied, whose name cannot be represented, or whose path on either side would reach 260 units.
int CopyFolderTree(const std::u16string& folder, const std::u16string& sourceRoot,
                   const std::u16string& destinationRoot);

} // namespace kestrum::update
