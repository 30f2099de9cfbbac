#include "platform/dir_listing.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/text.h"

namespace kestrum::platform {

namespace {

EntryKind KindOfMode(mode_t mode) {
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

class DirStream {
public:
    explicit DirStream(DIR* dir) : dir_(dir) {}
    ~DirStream() {
        if (dir_ != nullptr) {
            ::closedir(dir_);
        }
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;
    DIR* Get() const { return dir_; }

private:
    DIR* dir_;
};

} // namespace

FileResult ListDirectory(const std::u16string& folder, std::vector<DirEntry>& entries) {
    entries.clear();
    const auto native = ToUtf8(folder);
    const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        struct stat st {};
        if (::lstat(native.c_str(), &st) != 0) {
            return FileResultFromErrno(errno);
        }
        return S_ISDIR(st.st_mode) ? FileResultFromErrno(openError) : FileResult::AccessDenied;
    }
    DirStream dir(::fdopendir(fd));
    if (dir.Get() == nullptr) {
        const int error = errno;
        ::close(fd);
        return FileResultFromErrno(error);
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.Get());
        if (entry == nullptr) {
            return errno == 0 ? FileResult::Ok : FileResultFromErrno(errno);
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        DirEntry out;
        out.name = FromUtf8(name);
        out.exactName = ToUtf8(out.name) == name;
        switch (entry->d_type) {
        case DT_REG:
            out.kind = EntryKind::File;
            break;
        case DT_DIR:
            out.kind = EntryKind::Directory;
            break;
        case DT_LNK:
            out.kind = EntryKind::Link;
            break;
        case DT_UNKNOWN: {
            struct stat st {};
            if (::fstatat(::dirfd(dir.Get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // Gone since it was listed: it is nothing to report.
                continue;
            }
            out.kind = KindOfMode(st.st_mode);
            break;
        }
        default:
            out.kind = EntryKind::Other;
            break;
        }
        entries.push_back(std::move(out));
    }
}

std::optional<EntryKind> ItemKind(const std::u16string& path) {
    struct stat st {};
    if (::lstat(ToUtf8(path).c_str(), &st) != 0) {
        return std::nullopt;
    }
    return KindOfMode(st.st_mode);
}

} // namespace kestrum::platform
