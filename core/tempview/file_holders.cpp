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

bool ProcessHolds(const std::string& pid, dev_t device, ino_t inode) {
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
        if (::fstatat(folder, entry->d_name, &st, 0) == 0 && st.st_dev == device && st.st_ino == inode) {
            return true;
        }
    }
    return false;
}

} // namespace

bool IsFileOpenElsewhere(const std::u16string& path) {
    struct stat target {};
    if (::stat(platform::ToUtf8(path).c_str(), &target) != 0 || !S_ISREG(target.st_mode)) {
        return false;
    }
    DirHandle processes(::opendir("/proc"));
    if (!processes) {
        return false;
    }
    const std::string self = std::to_string(::getpid());
    while (const dirent* entry = ::readdir(processes.get())) {
        if (IsNumber(entry->d_name) && entry->d_name != self &&
            ProcessHolds(entry->d_name, target.st_dev, target.st_ino)) {
            return true;
        }
    }
    return false;
}

} // namespace kestrum::core
