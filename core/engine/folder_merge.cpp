#include "core/engine/folder_merge.h"

#include <vector>

namespace kestrum::core {

namespace {

using platform::EntryKind;
using platform::FileResult;

[[nodiscard]] bool MergeBelow(const platform::Folder& from, const platform::Folder& into);

[[nodiscard]] bool Place(const platform::Folder& from, const platform::WalkEntry& entry, const platform::Folder& into) {
    platform::ItemStatus existing;
    const FileResult looked = into.Look(entry.native, existing);
    if (looked != FileResult::Ok && looked != FileResult::NotFound) {
        return false;
    }
    const bool free = looked == FileResult::NotFound;
    if (entry.kind == EntryKind::Directory) {
        if (free) {
            return from.Rename(entry.native, into, entry.native, false) == FileResult::Ok;
        }
        platform::Folder source;
        platform::Folder target;
        return existing.kind == EntryKind::Directory && source.OpenChild(from, entry.native) == FileResult::Ok &&
               target.OpenChild(into, entry.native, &existing.identity) == FileResult::Ok && MergeBelow(source, target);
    }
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
        all = entry.exactName && Place(from, entry, into) && all;
    }
    return into.Sync() == FileResult::Ok && all;
}

} // namespace

bool MergeFolderInto(const platform::Folder& from, const std::u16string& into) {
    platform::Folder target;
    return target.Open(into) == FileResult::Ok && MergeBelow(from, target);
}

} // namespace kestrum::core
