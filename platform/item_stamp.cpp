/*
 * Reads stamps without following links. ReadItemStamp lstats one path; ReadTreeStamp stamps the
 * root and, for a folder, opens it and hands it to AddBelow, which lists it, stamps each entry
 * relative to the open folder and descends depth first into sub-folders. The first failure ends
 * the walk and is returned.
 */
#include "platform/item_stamp.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/dir_listing.h"
#include "platform/text.h"
#include "platform/tree_walker.h"

namespace kestrum::platform {

namespace {

std::int64_t Nanoseconds(const struct timespec& time) {
    // Example: tv_sec 2 and tv_nsec 5 give 2000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

ItemStamp StampOf(const struct stat& st) {
    ItemStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.mode = st.st_mode;
    // A folder's size is stored as 0, so only its inode and times tell a change of it.
    stamp.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    stamp.writeNanoseconds = Nanoseconds(st.st_mtim);
    stamp.changeNanoseconds = Nanoseconds(st.st_ctim);
    return stamp;
}

// The stamps of what the open folder holds, each looked at relative to it: a sub-folder swapped for a
// link meanwhile shows as the link it has become.
FileResult AddBelow(const Folder& folder, const std::u16string& path, TreeStamp& tree) {
    std::vector<WalkEntry> entries;
    if (const FileResult listed = folder.List(entries); listed != FileResult::Ok) {
        return listed;
    }
    // Sorting by name gives the fixed order, so two reads of an unchanged tree compare equal with
    // TreeStamp's ==, whatever order List returns.
    std::sort(entries.begin(), entries.end(), [](const WalkEntry& a, const WalkEntry& b) { return a.name < b.name; });
    for (const WalkEntry& entry : entries) {
        struct stat st {};
        if (::fstatat(folder.Descriptor(), entry.native.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return FileResultFromErrno(errno);
        }
        const std::u16string child = path + u"/" + entry.name;
        tree.paths.push_back(child);
        tree.stamps.push_back(StampOf(st));
        // Only real folders are entered; a link to a folder is stamped as the link and not
        // followed.
        if (!S_ISDIR(st.st_mode)) {
            continue;
        }
        Folder sub;
        if (const FileResult opened = sub.OpenChild(folder, entry.native); opened != FileResult::Ok) {
            return opened;
        }
        if (const FileResult added = AddBelow(sub, child, tree); added != FileResult::Ok) {
            return added;
        }
    }
    return FileResult::Ok;
}

} // namespace

FileResult ReadItemStamp(const std::u16string& path, ItemStamp& stamp) {
    struct stat st {};
    if (::lstat(ToUtf8(path).c_str(), &st) != 0) {
        return FileResultFromErrno(errno);
    }
    stamp = StampOf(st);
    return FileResult::Ok;
}

FileResult ReadTreeStamp(const std::u16string& path, TreeStamp& tree) {
    // Cleared first, so on failure the tree holds only what was gathered before it.
    tree = {};
    ItemStamp stamp;
    if (const FileResult read = ReadItemStamp(path, stamp); read != FileResult::Ok) {
        return read;
    }
    tree.paths.push_back(path);
    tree.stamps.push_back(stamp);
    if (!S_ISDIR(stamp.mode)) {
        return FileResult::Ok;
    }
    Folder folder;
    if (const FileResult opened = folder.Open(path); opened != FileResult::Ok) {
        return opened;
    }
    return AddBelow(folder, path, tree);
}

} // namespace kestrum::platform
