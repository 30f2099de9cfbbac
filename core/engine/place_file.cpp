#include "core/engine/place_file.h"

#include <cstdint>

#include "core/fs/delete_helpers.h"
#include "platform/dir_listing.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/path.h"

namespace kestrum::core {

namespace {

using platform::FileResult;

// A copy refused because another item took the name is not ours to delete.
void RemovePartialCopy(const std::u16string& target, FileResult copied) {
    if (copied != FileResult::AlreadyExists && platform::FileExists(target)) {
        RemoveItem(target);
    }
}

void DeleteFinished(const std::u16string& finished) {
    platform::SetFileAttributes(finished, platform::GetFileAttributes(finished) & ~platform::kFileAttributeReadOnly);
    platform::DeletePlainFile(finished);
}

} // namespace

bool RemoveItem(const std::u16string& path) {
    const auto kind = platform::ItemKind(path);
    if (!kind) {
        return true;
    }
    if (*kind == platform::EntryKind::Directory) {
        return DeleteFolderTree(path) == kFolderTreeDeleted;
    }
    if (*kind != platform::EntryKind::Link) {
        platform::SetFileAttributes(path, platform::GetFileAttributes(path) & ~platform::kFileAttributeReadOnly);
    }
    return platform::DeletePlainFile(path) == FileResult::Ok;
}

int PlaceFileCopy(const std::u16string& finished, const std::u16string& target, std::u16string_view hiddenPrefix,
                  OldAttributes attributes) {
    if (!platform::FileExists(target)) {
        const FileResult copied = platform::CopyFileTo(finished, target, true);
        if (copied != FileResult::Ok) {
            RemovePartialCopy(target, copied);
            return kPlaceFileFailed;
        }
        DeleteFinished(finished);
        return kPlaceFileDone;
    }

    const std::uint32_t oldAttributes = platform::GetFileAttributes(target);
    std::u16string aside;
    if (platform::MakeTempFileName(std::u16string(platform::FindFolder(target)), hiddenPrefix, u"", aside) !=
        FileResult::Ok) {
        return kPlaceFileFailed;
    }
    // The name is reserved by an empty file; the old item can only move onto a free name.
    if (platform::DeletePlainFile(aside) != FileResult::Ok ||
        platform::MoveFileNoReplace(target, aside) != FileResult::Ok) {
        platform::DeletePlainFile(aside);
        return kPlaceFileFailed;
    }

    const FileResult copied = platform::CopyFileTo(finished, target, true);
    if (copied != FileResult::Ok) {
        RemovePartialCopy(target, copied);
        if (platform::MoveFileNoReplace(aside, target) == FileResult::Ok) {
            platform::SetFileAttributes(target, oldAttributes);
        }
        return kPlaceFileFailed;
    }
    DeleteFinished(finished);
    RemoveItem(aside);
    if (attributes == OldAttributes::Restore) {
        platform::SetFileAttributes(target, oldAttributes);
    }
    return kPlaceFileDone;
}

} // namespace kestrum::core
