/*
 * Moves an open folder's entries into a target folder one by one. Place renames a free name,
 * replaces a writable file, and recurses through MergeBelow into a same-named folder this user
 * owns. MergeBelow visits every entry even after a failure, then syncs the target folder.
 * MergeFolderInto opens the target by path and refuses one owned by another user.
 */
#include "core/engine/folder_merge.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/text.h"

namespace kestrum::core {

namespace {

using platform::EntryKind;
using platform::FileResult;

// Declared ahead because Place and MergeBelow call each other for nested folders.
[[nodiscard]] bool MergeBelow(const platform::Folder& from, const platform::Folder& into);

// Ownership is compared with the effective user ID.
[[nodiscard]] bool IsOurs(const platform::ItemStatus& status) {
    return status.owner == static_cast<std::uint32_t>(::geteuid());
}

[[nodiscard]] bool Place(const platform::Folder& from, const platform::WalkEntry& entry, const platform::Folder& into) {
    platform::ItemStatus existing;
    const FileResult looked = into.Look(entry.native, existing);
    // Any look failure other than a free name refuses the entry, leaving it in from.
    if (looked != FileResult::Ok && looked != FileResult::NotFound) {
        return false;
    }
    const bool free = looked == FileResult::NotFound;
    if (entry.kind == EntryKind::Directory) {
        if (free) {
            // A folder moves whole only into a free name; the false flag asks the rename not to
            // replace anything.
            return from.Rename(entry.native, into, entry.native, false) == FileResult::Ok;
        }
        platform::Folder source;
        platform::Folder target;
        // The target child is opened with the identity Look reported. A link, a file or another
        // user's folder in the way fails at once.
        return existing.kind == EntryKind::Directory && IsOurs(existing) &&
               source.OpenChild(from, entry.native) == FileResult::Ok &&
               target.OpenChild(into, entry.native, &existing.identity) == FileResult::Ok && MergeBelow(source, target);
    }
    // A file replaces only an existing regular file with its owner-write bit (0200) set.
    if (!free && (existing.kind != EntryKind::File || (existing.mode & 0200) == 0)) {
        return false;
    }
    return from.Rename(entry.native, into, entry.native, true) == FileResult::Ok;
}

bool MergeBelow(const platform::Folder& from, const platform::Folder& into) {
    std::vector<platform::WalkEntry> entries;
    if (from.List(entries) != FileResult::Ok) {
        return false;
    }
    bool all = true;
    for (const platform::WalkEntry& entry : entries) {
        // Entries whose names did not list exactly are left in place. Place comes before all in
        // the test, so a failure never skips later entries.
        all = entry.exactName && Place(from, entry, into) && all;
    }
    // The sync runs even when some entry failed, and its failure also makes the result false.
    return into.Sync() == FileResult::Ok && all;
}

} // namespace

bool MergeFolderInto(const platform::Folder& from, const std::u16string& into) {
    platform::Folder target;
    return target.Open(into) == FileResult::Ok && IsOurs(target.Status()) && MergeBelow(from, target);
}

bool IsFolderOfAnotherUser(const std::u16string& path) {
    struct stat st {};
    // lstat does not follow a link at the name, so a link to another user's folder reports as a
    // link, not a folder.
    return ::lstat(platform::ToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid != ::geteuid();
}

} // namespace kestrum::core
