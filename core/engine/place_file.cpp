#include "core/engine/place_file.h"

#include <sys/stat.h>

#include <cstdint>

#include "core/format/plain_twin.h"
#include "core/fs/delete_helpers.h"
#include "platform/dir_listing.h"
#include "platform/durable_file.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"
#include "platform/item_stamp.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/tree_walker.h"

namespace kestrum::core {

namespace {

using platform::FileResult;

bool OnSameFileSystem(const std::u16string& file, const std::u16string& target) {
    const std::u16string_view folder = platform::FindFolder(target);
    struct stat a {};
    struct stat b {};
    return ::lstat(platform::ToUtf8(file).c_str(), &a) == 0 &&
           ::stat(folder.empty() ? "." : platform::ToUtf8(std::u16string(folder)).c_str(), &b) == 0 &&
           a.st_dev == b.st_dev;
}

void GiveUserDefaultMode(const std::u16string& path) {
    const std::string native = platform::ToUtf8(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    mode_t mode = platform::DefaultFileMode();
    if ((st.st_mode & S_IWUSR) == 0) {
        mode &= ~mode_t{0222};
    }
    ::chmod(native.c_str(), mode);
}

// Renames `finished` over `target`, through a flushed copy in the target's folder when the two lie
// on different file systems.
FileResult RenameIntoPlace(const std::u16string& finished, const std::u16string& target, JobJournal& journal) {
    if (OnSameFileSystem(finished, target)) {
        return platform::RenameReplacing(finished, target);
    }
    std::u16string copy;
    if (const FileResult named =
            journal.FreeHiddenName(std::u16string(platform::FindFolder(target)), u".KSP", u".tmp", copy);
        named != FileResult::Ok) {
        return named;
    }
    if (!journal.AddTemporary(copy)) {
        return FileResult::Failed;
    }
    FileResult result = platform::CopyIntoNewFile(finished, copy);
    if (result == FileResult::Ok) {
        result = platform::RenameReplacing(copy, target);
    }
    if (result != FileResult::Ok) {
        // A copy that cannot go is emptied and stays recorded: settling keeps it for the job's end
        // or the sweep.
        DropPlainFile(copy);
    } else {
        DropPlainFile(finished);
    }
    return result;
}

// The folder that holds `path`, and the look at the name in it.
[[nodiscard]] FileResult LookInFolder(const std::u16string& path, platform::Folder& folder,
                                      platform::ItemStatus& status) {
    const std::u16string folderPath(platform::FindFolder(path));
    if (const FileResult opened = folder.Open(folderPath.empty() ? u"." : folderPath); opened != FileResult::Ok) {
        return opened;
    }
    return folder.Look(platform::ToUtf8(platform::FindFileName(path)), status);
}

bool IsRecorded(const platform::ItemStatus& status, const platform::ItemIdentity& identity) {
    return identity != platform::ItemIdentity{} ? status.identity == identity
                                                : status.kind != platform::EntryKind::Directory;
}

} // namespace

bool HoldsRecordedItem(const std::u16string& path, const platform::ItemIdentity& identity) {
    platform::Folder folder;
    platform::ItemStatus status;
    return LookInFolder(path, folder, status) == FileResult::Ok && IsRecorded(status, identity);
}

bool RemoveRecordedItem(const std::u16string& path, const platform::ItemIdentity& identity) {
    platform::Folder folder;
    platform::ItemStatus status;
    if (const FileResult looked = LookInFolder(path, folder, status); looked != FileResult::Ok) {
        return looked == FileResult::NotFound;
    }
    if (!IsRecorded(status, identity)) {
        return true;
    }
    const std::string name = platform::ToUtf8(platform::FindFileName(path));
    if (status.kind == platform::EntryKind::Directory) {
        return platform::DeleteTreeIn(folder, name, path.size(), &identity);
    }
    return folder.RemoveFile(name) == FileResult::Ok;
}

bool RemoveItem(const std::u16string& path) {
    const auto kind = platform::ItemKind(path);
    if (!kind) {
        return true;
    }
    if (*kind == platform::EntryKind::Directory) {
        return DeleteFolderTree(path) == kFolderTreeDeleted;
    }
    if (*kind != platform::EntryKind::Link) {
        // A read-only item shows as a failed delete below.
        (void)platform::SetFileAttributes(path, platform::GetFileAttributes(path) & ~platform::kFileAttributeReadOnly);
    }
    return platform::DeletePlainFile(path) == FileResult::Ok;
}

int PlaceFinishedFile(const std::u16string& finished, const std::u16string& target, const Placement& how,
                      JobJournal& journal) {
    const std::optional<platform::EntryKind> existing = platform::ItemKind(target);
    if (existing && !how.mayReplace) {
        return kPlaceFileFailed;
    }
    const std::uint32_t oldAttributes = existing ? platform::GetFileAttributes(target) : 0;
    if (how.mode == NewFileMode::UserDefault) {
        GiveUserDefaultMode(finished);
    }
    if (existing && how.attributes == OldAttributes::Restore) {
        // Attributes are no content; the new file is whole either way.
        (void)platform::SetFileAttributes(finished, oldAttributes);
    }
    if (platform::SyncFile(finished) != FileResult::Ok || !journal.SetItem(target)) {
        return kPlaceFileFailed;
    }

    // A file cannot be renamed over a folder: the folder waits under a hidden name meanwhile, recorded
    // with its identity, so that only it goes once the file is in place.
    std::u16string aside;
    platform::ItemStamp old;
    if (existing == platform::EntryKind::Directory) {
        if (platform::ReadItemStamp(target, old) != FileResult::Ok ||
            journal.FreeHiddenName(std::u16string(platform::FindFolder(target)), how.hiddenPrefix, u"", aside) !=
                FileResult::Ok ||
            !journal.SetAside(aside, {old.device, old.inode}) ||
            platform::MoveFileNoReplace(target, aside) != FileResult::Ok) {
            // Nothing was moved; a record left as it was names nothing for the sweep to undo.
            (void)journal.Settle();
            return kPlaceFileFailed;
        }
    }

    const FileResult placed = RenameIntoPlace(finished, target, journal);
    if (placed != FileResult::Ok) {
        const bool restored = aside.empty() || platform::MoveFileNoReplace(aside, target) == FileResult::Ok;
        if (restored && !aside.empty()) {
            // Attributes are no content; the restored item is whole either way.
            (void)platform::SetFileAttributes(target, oldAttributes);
        }
        // Already failing; the journal keeps what the sweep needs.
        (void)platform::SyncFolderOf(target);
        // An old item that could not come back stays in the journal for the sweep to restore.
        if (restored) {
            // The old item is back; a record left as it was names an aside that is gone.
            (void)journal.Settle();
        }
        return kPlaceFileFailed;
    }
    // The new name must be on disk before the old item may go and before the caller lets its source
    // go; when it cannot be made so, the old item stays under its hidden name and the placement fails,
    // so that a crash cannot lose both.
    const bool durable = platform::SyncFolderOf(target) == FileResult::Ok;
    if (durable && !aside.empty()) {
        // The new item is in place; an old one that cannot go stays under its hidden name, whole.
        (void)RemoveRecordedItem(aside, {old.device, old.inode});
        // The new item is durable; only the old name's removal may come back after a crash.
        (void)platform::SyncFolderOf(target);
    }
    // The new item is in place; a record left as it was only makes the sweep drop an old item still
    // there.
    (void)journal.Settle();
    return durable ? kPlaceFileDone : kPlaceFileFailed;
}

} // namespace kestrum::core
