#include "core/fs/delete_helpers.h"

#include <chrono>

#include "core/fs/path_append.h"
#include "platform/clock.h"
#include "platform/dir_listing.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/tree_walker.h"

namespace kestrum::core {

namespace {

using platform::EntryKind;
using platform::FileResult;

// Without its trailing '/'s, so that looking at a link never resolves it.
[[nodiscard]] std::u16string WithoutTrailingSlashes(const std::u16string& path) {
    auto end = path.size();
    while (end > 1 && path[end - 1] == u'/') {
        --end;
    }
    return path.substr(0, end);
}

void ClearReadOnly(const std::u16string& path) {
    const auto attributes = platform::GetFileAttributes(path);
    if (attributes != platform::kInvalidFileAttributes) {
        // A read-only item shows as a failed delete afterwards.
        (void)platform::SetFileAttributes(path, attributes & ~platform::kFileAttributeReadOnly);
    }
}

// Whether a folder at the path goes as a tree or stays whole.
enum class Folders { Deleted, Kept };

int DeleteWithRetry(const std::u16string& path, Folders folders) {
    const auto target = WithoutTrailingSlashes(path);
    const auto kind = platform::ItemKind(target);
    if (!kind) {
        return kDeleteFileRetryDone;
    }
    // Such a path cannot be handled within the limit; leaving it in place must not read as success.
    if (path.size() >= platform::kMaxPath) {
        return kDeleteFileRetryFileFailed;
    }
    if (*kind == EntryKind::Directory) {
        if (folders == Folders::Kept) {
            return kDeleteFileRetryFileFailed;
        }
        return DeleteFolderTree(target) == kFolderTreeDeleted ? kDeleteFileRetryDone : kDeleteFileRetryFolderFailed;
    }
    if (*kind == EntryKind::File) {
        ClearReadOnly(target);
    }
    for (int attempt = 1;; ++attempt) {
        const auto result = platform::DeletePlainFile(target);
        if (result == FileResult::Ok || result == FileResult::NotFound) {
            return kDeleteFileRetryDone;
        }
        if (result != FileResult::SharingViolation || attempt == kDeleteFileRetryAttempts) {
            return kDeleteFileRetryFileFailed;
        }
        platform::Sleep(std::chrono::milliseconds(kDeleteFileRetryPauseMs));
    }
}

} // namespace

int DeleteFolderTree(const std::u16string& folder, const platform::ItemIdentity* seen) {
    if (folder.empty()) {
        return kFolderTreeNotDeleted;
    }
    std::u16string base = folder;
    if (base.back() != u'/' && AppendPathText(base, u"/") != kAppendPathDone) {
        return kFolderTreeNotDeleted;
    }
    // The walk is bound by the same budget as a wildcard enumeration ("*.*" below the folder), so a
    // folder path within a few units of the limit is refused wherever the tree was made.
    if (auto probe = base; AppendPathText(probe, u"*.*") != kAppendPathDone) {
        return kFolderTreeNotDeleted;
    }
    // The parent is opened once and the tree is deleted by descriptor below it, so a sub-folder
    // swapped for a link meanwhile is removed as the link it is, never followed.
    const auto self = WithoutTrailingSlashes(folder);
    std::u16string parentPath(platform::FindFolder(self));
    if (parentPath.empty()) {
        parentPath = u".";
    }
    platform::Folder parent;
    if (parent.Open(parentPath) != FileResult::Ok) {
        return kFolderTreeNotDeleted;
    }
    return platform::DeleteTreeIn(parent, platform::ToUtf8(platform::FindFileName(self)), self.size(), seen)
               ? kFolderTreeDeleted
               : kFolderTreeNotDeleted;
}

int DeleteFileRetry(const std::u16string& path) {
    return DeleteWithRetry(path, Folders::Deleted);
}

int DeleteNonFolderRetry(const std::u16string& path) {
    return DeleteWithRetry(path, Folders::Kept);
}

} // namespace kestrum::core
