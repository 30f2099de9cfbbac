/*
 * Scans /proc for processes other than this one that hold a given file or folder, matched by
 * device and inode. Each numeric entry of /proc is one process, and ProcessHolds stats the targets
 * of its fd links, plus its cwd link for folders. The first match ends the scan, and a process
 * whose fd folder cannot be opened counts as not holding the item.
 */
#include "core/tempview/file_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/text.h"

namespace kestrum::core {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Picks out process ids in /proc and descriptor numbers in fd folders; ".", ".." and names such as
// "self" are skipped.
bool IsNumber(const char* name) {
    if (*name == '\0') {
        return false;
    }
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') {
            return false;
        }
    }
    return true;
}

bool IsItem(const struct stat& st, dev_t device, ino_t inode) {
    return st.st_dev == device && st.st_ino == inode;
}

bool ProcessHolds(const std::string& pid, dev_t device, ino_t inode, bool orWorksIn) {
    struct stat cwd {};
    // A cwd that cannot be stat'ed only skips this test; the descriptors are still checked.
    if (orWorksIn && ::stat(("/proc/" + pid + "/cwd").c_str(), &cwd) == 0 && IsItem(cwd, device, inode)) {
        return true;
    }
    const std::string fdFolder = "/proc/" + pid + "/fd";
    DirHandle fds(::opendir(fdFolder.c_str()));
    if (!fds) {
        return false;
    }
    const int folder = ::dirfd(fds.get());
    while (const dirent* entry = ::readdir(fds.get())) {
        if (!IsNumber(entry->d_name)) {
            continue;
        }
        // The descriptor's link leads to the open file itself, wherever it has been moved.
        struct stat st {};
        // Flags of 0 make fstatat follow the link, so st describes the open file, not the link.
        if (::fstatat(folder, entry->d_name, &st, 0) == 0 && IsItem(st, device, inode)) {
            return true;
        }
    }
    return false;
}

// Some process but this one holds the item (or, for a folder, works in it).
bool HeldByAnotherProcess(const struct stat& target, bool orWorksIn) {
    DirHandle processes(::opendir("/proc"));
    if (!processes) {
        return false;
    }
    const std::string self = std::to_string(::getpid());
    while (const dirent* entry = ::readdir(processes.get())) {
        if (IsNumber(entry->d_name) && entry->d_name != self &&
            ProcessHolds(entry->d_name, target.st_dev, target.st_ino, orWorksIn)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool IsFileOpenElsewhere(const std::u16string& path) {
    // stat follows a link, so a link to a regular file is checked by the file it leads to;
    // anything that is not a regular file gives false.
    struct stat target {};
    return ::stat(platform::ToUtf8(path).c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
           HeldByAnotherProcess(target, false);
}

bool IsFolderInUseElsewhere(const std::u16string& folder) {
    struct stat target {};
    // lstat does not follow a link, so a symbolic link in the folder's place fails S_ISDIR and
    // counts as not in use.
    return ::lstat(platform::ToUtf8(folder).c_str(), &target) == 0 && S_ISDIR(target.st_mode) &&
           HeldByAnotherProcess(target, true);
}

} // namespace kestrum::core
