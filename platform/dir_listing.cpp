/*
 * Lists a folder through Folder and tells an item's kind with lstat, so a link is reported as
 * itself. ListDirectory turns each WalkEntry into a DirEntry, moving its name. On a failed open or
 * listing it returns with entries empty.
 */
#include "platform/dir_listing.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text.h"
#include "platform/tree_walker.h"

namespace kestrum::platform {

EntryKind KindOfMode(std::uint32_t mode) {
    if (S_ISREG(mode)) {
        return EntryKind::File;
    }
    if (S_ISDIR(mode)) {
        return EntryKind::Directory;
    }
    if (S_ISLNK(mode)) {
        return EntryKind::Link;
    }
    return EntryKind::Other;
}

FileResult ListDirectory(const std::u16string& folder, std::vector<DirEntry>& entries) {
    // Cleared first, so a failed call never leaves an earlier listing in entries.
    entries.clear();
    Folder opened;
    if (const FileResult open = opened.Open(folder); open != FileResult::Ok) {
        return open;
    }
    std::vector<WalkEntry> listed;
    if (const FileResult read = opened.List(listed); read != FileResult::Ok) {
        return read;
    }
    entries.reserve(listed.size());
    for (WalkEntry& entry : listed) {
        entries.push_back(DirEntry{std::move(entry.name), entry.kind, entry.exactName});
    }
    return FileResult::Ok;
}

std::optional<EntryKind> ItemKind(const std::u16string& path) {
    // lstat rather than stat, so a link is described and never its target.
    struct stat st {};
    if (::lstat(ToUtf8(path).c_str(), &st) != 0) {
        // A path through no folder, or longer than the system takes, leads to nothing it can reach.
        return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG ? std::nullopt
                                                                            : std::optional(EntryKind::Unreadable);
    }
    // Only the type bits decide; a fifo or a device comes back as Other.
    return KindOfMode(st.st_mode);
}

} // namespace kestrum::platform
