/*
 * Works out which folders an installation has to create before it places its files, and later
 * removes those that are empty again. MissingFolders has to run before any file is placed, because
 * it stops at the first folder that already exists.
 */
#include "update/msiexec/made_folders.h"

#include <algorithm>

#include "platform/dir_listing.h"
#include "platform/file_ops.h"

namespace kestrum::update {

// Walks each path's parents from the deepest upward and stops at the first that exists. For
// /h/u/a/b/f with /h/u present, it adds /h/u/a/b and then /h/u/a. A slash at position 0 ends the
// walk, so the root is never listed.
std::vector<std::u16string> MissingFolders(const std::vector<std::u16string>& paths) {
    std::vector<std::u16string> missing;
    for (const auto& path : paths) {
        for (auto slash = path.rfind(u'/'); slash != std::u16string::npos && slash > 0;
             slash = path.rfind(u'/', slash - 1)) {
            std::u16string folder = path.substr(0, slash);
            if (platform::ItemKind(folder).has_value()) {
                break;
            }
            // Paths that share a parent list it only once.
            if (std::find(missing.begin(), missing.end(), folder) == missing.end()) {
                missing.push_back(std::move(folder));
            }
        }
    }
    return missing;
}

void RemoveEmptyMadeFolders(const std::vector<std::u16string>& made) {
    std::vector<std::u16string> folders = made;
    // A folder's own folders have longer paths, so they go before it.
    std::sort(folders.begin(), folders.end(),
              [](const std::u16string& a, const std::u16string& b) { return a.size() > b.size(); });
    for (const auto& folder : folders) {
        // Only a path that is still a directory is tried; a path that is gone or is now a file is
        // left alone.
        if (platform::ItemKind(folder) == platform::EntryKind::Directory) {
            // One that is not empty is someone's: it stays.
            (void)platform::RemoveDirectory(folder);
        }
    }
}

} // namespace kestrum::update
