#include "platform/item_stamp.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/dir_listing.h"
#include "platform/text.h"

namespace kestrum::platform {

namespace {

std::int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileResult AddTree(const std::u16string& path, TreeStamp& tree) {
    ItemStamp stamp;
    if (const FileResult read = ReadItemStamp(path, stamp); read != FileResult::Ok) {
        return read;
    }
    tree.paths.push_back(path);
    tree.stamps.push_back(stamp);
    if (!S_ISDIR(stamp.mode)) {
        return FileResult::Ok;
    }
    std::vector<DirEntry> entries;
    if (const FileResult listed = ListDirectory(path, entries); listed != FileResult::Ok) {
        return listed;
    }
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    for (const DirEntry& entry : entries) {
        if (const FileResult added = AddTree(path + u"/" + entry.name, tree); added != FileResult::Ok) {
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
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.mode = st.st_mode;
    stamp.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    stamp.writeNanoseconds = Nanoseconds(st.st_mtim);
    stamp.changeNanoseconds = Nanoseconds(st.st_ctim);
    return FileResult::Ok;
}

FileResult ReadTreeStamp(const std::u16string& path, TreeStamp& tree) {
    tree = {};
    return AddTree(path, tree);
}

} // namespace kestrum::platform
