#include "core/fs/delete_helpers.h"

#include <chrono>
#include <vector>

#include "core/fs/path_append.h"
#include "platform/clock.h"
#include "platform/dir_listing.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/text.h"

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

[[nodiscard]] bool DeleteEntry(const std::u16string& path, EntryKind kind) {
    switch (kind) {
    case EntryKind::Directory:
        return DeleteFolderTree(path) == kFolderTreeDeleted;
    case EntryKind::File:
        ClearReadOnly(path);
        return platform::DeletePlainFile(path) == FileResult::Ok;
    case EntryKind::Link:
    case EntryKind::Other:
        return platform::DeletePlainFile(path) == FileResult::Ok;
    }
    return false;
}

} // namespace

int DeleteFolderTree(const std::u16string& folder) {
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
    const auto self = WithoutTrailingSlashes(folder);
    if (platform::ItemKind(self) != EntryKind::Directory) {
        return kFolderTreeNotDeleted;
    }
    // Entries of a folder without its write bit cannot be removed by anyone but root; clearing its
    // read-only attribute first makes the walk behave alike for every user.
    ClearReadOnly(self);
    std::vector<platform::DirEntry> entries;
    if (platform::ListDirectory(self, entries) != FileResult::Ok) {
        return kFolderTreeNotDeleted;
    }
    for (const auto& entry : entries) {
        auto child = base;
        if (!entry.exactName || AppendPathText(child, entry.name) != kAppendPathDone ||
            !DeleteEntry(child, entry.kind)) {
            return kFolderTreeNotDeleted;
        }
    }
    return platform::RemoveDirectory(self) == FileResult::Ok ? kFolderTreeDeleted : kFolderTreeNotDeleted;
}

int DeleteFileRetry(const std::u16string& path) {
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

} // namespace kestrum::core
