#include "core/engine/folder_merge.h"

#include <vector>

#include "core/fs/path_append.h"
#include "platform/dir_listing.h"
#include "platform/durable_file.h"
#include "platform/file_attributes.h"
#include "platform/file_ops.h"

namespace kestrum::core {

namespace {

using platform::EntryKind;
using platform::FileResult;

[[nodiscard]] bool Place(const std::u16string& source, EntryKind kind, const std::u16string& target) {
    const std::optional<EntryKind> existing = platform::ItemKind(target);
    if (kind == EntryKind::Directory) {
        if (!existing) {
            return platform::MoveFileNoReplace(source, target) == FileResult::Ok;
        }
        return existing == EntryKind::Directory && MergeFolderInto(source, target);
    }
    if (existing && (existing != EntryKind::File ||
                     (platform::GetFileAttributes(target) & platform::kFileAttributeReadOnly) != 0)) {
        return false;
    }
    return platform::RenameReplacing(source, target) == FileResult::Ok;
}

} // namespace

bool MergeFolderInto(const std::u16string& from, const std::u16string& into) {
    std::vector<platform::DirEntry> entries;
    if (platform::ListDirectory(from, entries) != FileResult::Ok) {
        return false;
    }
    bool all = true;
    for (const platform::DirEntry& entry : entries) {
        std::u16string source = from;
        std::u16string target = into;
        if (!entry.exactName || AppendPath(source, entry.name) != kAppendPathDone ||
            AppendPath(target, entry.name) != kAppendPathDone) {
            all = false;
            continue;
        }
        all = Place(source, entry.kind, target) && all;
    }
    all = platform::SyncFolderOf(into + u"/.") == platform::FileResult::Ok && all;
    return all;
}

} // namespace kestrum::core
