#include "platform/tree_walker.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/descriptor_mode.h"
#include "platform/fault_injection.h"
#include "platform/text.h"

namespace kestrum::platform {

namespace {

std::atomic<ListedHook> listedHook{nullptr};
std::atomic<bool> entryTypesIgnored{false};
std::atomic<MadeHook> madeHook{nullptr};

FileResult StatusAt(int dirFd, const char* name, int flags, ItemStatus& status) {
    struct statx stx {};
    if (::statx(dirFd, name, flags | AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME,
                &stx) != 0) {
        return FileResultFromErrno(errno);
    }
    status.identity = {makedev(stx.stx_dev_major, stx.stx_dev_minor), stx.stx_ino};
    status.kind = KindOfMode(stx.stx_mode);
    status.size = stx.stx_size;
    status.mode = stx.stx_mode & 07777;
    status.owner = stx.stx_uid;
    status.times = TimesOfStatx(stx);
    return FileResult::Ok;
}

// Without trailing '/'s, which would make the kernel follow a link at the last step.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// What a failed open of a folder without following its last step tells: an item that is no folder
// (a link included) is AccessDenied, a path that leads nowhere NotFound.
FileResult FolderOpenFailure(int dirFd, const char* native, int error) {
    if (error != ELOOP && error != ENOTDIR) {
        return FileResultFromErrno(error);
    }
    struct stat st {};
    return ::fstatat(dirFd, native, &st, AT_SYMLINK_NOFOLLOW) == 0 ? FileResult::AccessDenied : FileResult::NotFound;
}

// A folder held only to reach its entries (no read permission) cannot be listed.
FileResult ListFailure(int error) {
    return error == EBADF ? FileResult::AccessDenied : FileResultFromErrno(error);
}

// Takes the exclusive share lock of the entry while the caller removes or replaces it:
// SharingViolation when another open of ours holds it. A link is not opened (ELOOP), nor is a name
// that is free; a file this process may not open, and a socket, are held by no reader of ours. Any
// other failed open (no descriptor left, an I/O error) cannot tell, and fails.
FileResult HoldShareLock(int dirFd, const char* name, UniqueFd& lock) {
    lock.Reset(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!lock.IsOpen()) {
        return errno == EACCES || errno == ELOOP || errno == ENOENT || errno == ENXIO ? FileResult::Ok
                                                                                      : FileResultFromErrno(errno);
    }
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? FileResult::SharingViolation : FileResultFromErrno(errno);
    }
    return FileResult::Ok;
}

struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

bool DeleteBelow(const Folder& folder, std::size_t pathUnits);

// Ok when the sub-folder and everything below it are gone; the failure of its open when `name`
// cannot be opened as a folder (AccessDenied: it is none); Failed when something below stayed.
FileResult DeleteFolderIn(const Folder& parent, std::string_view name, std::size_t pathUnits,
                          const ItemIdentity* seen = nullptr) {
    Folder folder;
    if (const FileResult opened = folder.OpenChild(parent, name, seen); opened != FileResult::Ok) {
        return opened;
    }
    if (!DeleteBelow(folder, pathUnits)) {
        return FileResult::Failed;
    }
    folder.Close();
    return parent.RemoveFolder(name);
}

// A folder swapped for something else since it was listed is removed as what it has become.
bool DeleteEntry(const Folder& parent, const WalkEntry& entry, std::size_t pathUnits) {
    if (entry.kind == EntryKind::Directory) {
        const FileResult deleted = DeleteFolderIn(parent, entry.native, pathUnits);
        if (deleted != FileResult::AccessDenied) {
            return deleted == FileResult::Ok;
        }
    }
    return parent.RemoveFile(entry.native) == FileResult::Ok;
}

// Deletes what the open folder holds. Its owner is given read, write and search on it first, as
// clearing its read-only attribute would and as root needs none of, so the walk behaves alike for
// every user. One held only to name it, while it could not be read, is then opened again through
// itself.
bool DeleteBelow(const Folder& folder, std::size_t pathUnits) {
    const std::uint32_t mode = folder.Status().mode;
    if ((mode & S_IRWXU) != S_IRWXU && folder.SetMode(mode | S_IRWXU) != FileResult::Ok) {
        return false;
    }
    std::vector<WalkEntry> entries;
    Folder reopened;
    const Folder* listed = &folder;
    FileResult read = folder.List(entries);
    if (read == FileResult::AccessDenied) {
        if (reopened.OpenChild(folder, ".", &folder.Status().identity) != FileResult::Ok) {
            return false;
        }
        listed = &reopened;
        read = reopened.List(entries);
    }
    if (read != FileResult::Ok) {
        return false;
    }
    for (const WalkEntry& entry : entries) {
        const std::size_t childUnits = pathUnits + 1 + entry.name.size();
        if (!entry.exactName || childUnits >= kMaxPath || !DeleteEntry(*listed, entry, childUnits)) {
            return false;
        }
    }
    return true;
}

} // namespace

FileResult Folder::OpenAt(int dirFd, const char* native, const ItemIdentity* seen) {
    fd_.Reset(::openat(dirFd, native, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd_.IsOpen() && errno == EACCES) {
        // A folder we may enter and change but not list still serves as the parent of a step.
        fd_.Reset(::openat(dirFd, native, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!fd_.IsOpen()) {
        return FolderOpenFailure(dirFd, native, errno);
    }
    if (const FileResult looked = StatusAt(fd_.Get(), "", AT_EMPTY_PATH, status_); looked != FileResult::Ok) {
        fd_.Reset();
        return looked;
    }
    if (seen != nullptr && status_.identity != *seen) {
        fd_.Reset();
        return FileResult::Failed;
    }
    return FileResult::Ok;
}

FileResult Folder::Open(const std::u16string& path) {
    return OpenAt(AT_FDCWD, WithoutTrailingSlashes(ToUtf8(path)).c_str(), nullptr);
}

FileResult Folder::OpenChild(const Folder& parent, std::string_view name, const ItemIdentity* seen) {
    return OpenAt(parent.Descriptor(), std::string(name).c_str(), seen);
}

FileResult Folder::List(std::vector<WalkEntry>& entries) const {
    entries.clear();
    // Listing from the start again, whatever an earlier listing left.
    if (::lseek(fd_.Get(), 0, SEEK_SET) != 0) {
        return ListFailure(errno);
    }
    alignas(LinuxDirent64) std::array<char, 32768> buffer;
    for (;;) {
        const ssize_t got = ::getdents64(fd_.Get(), buffer.data(), buffer.size());
        if (got < 0) {
            return ListFailure(errno);
        }
        if (got == 0) {
            break;
        }
        for (ssize_t at = 0; at < got;) {
            // A record that would not move on, or that ends beyond what was read, is no listing.
            const auto left = static_cast<std::size_t>(got - at);
            const auto* raw = reinterpret_cast<const LinuxDirent64*>(buffer.data() + at);
            if (left <= offsetof(LinuxDirent64, d_name) || raw->d_reclen <= offsetof(LinuxDirent64, d_name) ||
                raw->d_reclen > left) {
                return FileResult::Failed;
            }
            const std::size_t nameRoom = raw->d_reclen - offsetof(LinuxDirent64, d_name);
            const std::string_view name(raw->d_name, ::strnlen(raw->d_name, nameRoom));
            if (name.size() == nameRoom) {
                return FileResult::Failed;
            }
            at += raw->d_reclen;
            if (name == "." || name == "..") {
                continue;
            }
            WalkEntry entry;
            entry.native = name;
            entry.name = FromUtf8(name);
            entry.exactName = ToUtf8(entry.name) == name;
            const unsigned char type = entryTypesIgnored.load(std::memory_order_relaxed)
                                           ? static_cast<unsigned char>(DT_UNKNOWN)
                                           : raw->d_type;
            switch (type) {
            case DT_REG:
                entry.kind = EntryKind::File;
                break;
            case DT_DIR:
                entry.kind = EntryKind::Directory;
                break;
            case DT_LNK:
                entry.kind = EntryKind::Link;
                break;
            case DT_UNKNOWN: {
                struct stat st {};
                if (::fstatat(fd_.Get(), raw->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    if (errno == ENOENT) {
                        continue; // gone since it was listed: nothing to report
                    }
                    // An entry that cannot be looked at must not go missing from a pack or a stamp.
                    return FileResultFromErrno(errno);
                }
                entry.kind = KindOfMode(st.st_mode);
                break;
            }
            default:
                entry.kind = EntryKind::Other;
                break;
            }
            entries.push_back(std::move(entry));
        }
    }
    if (const ListedHook hook = listedHook.load(std::memory_order_acquire)) {
        hook(entries);
    }
    return FileResult::Ok;
}

FileResult Folder::Look(std::string_view name, ItemStatus& status) const {
    return StatusAt(fd_.Get(), std::string(name).c_str(), 0, status);
}

FileResult Folder::MakeFolder(std::string_view name, unsigned mode) const {
    if (::mkdirat(fd_.Get(), std::string(name).c_str(), static_cast<mode_t>(mode)) != 0) {
        return FileResultFromErrno(errno);
    }
    if (const MadeHook hook = madeHook.load(std::memory_order_acquire)) {
        hook(name);
    }
    return FileResult::Ok;
}

FileResult Folder::RemoveFile(std::string_view name) const {
    if (const auto r = CheckCallFault(FaultPoint::Delete); r != FileResult::Ok) {
        return r;
    }
    const std::string native(name);
    UniqueFd lock;
    if (const FileResult held = HoldShareLock(fd_.Get(), native.c_str(), lock); held != FileResult::Ok) {
        return held;
    }
    return ::unlinkat(fd_.Get(), native.c_str(), 0) == 0 ? FileResult::Ok : FileResultFromErrno(errno);
}

FileResult Folder::RemoveFolder(std::string_view name) const {
    if (const auto r = CheckCallFault(FaultPoint::Delete); r != FileResult::Ok) {
        return r;
    }
    if (::unlinkat(fd_.Get(), std::string(name).c_str(), AT_REMOVEDIR) != 0) {
        return errno == EEXIST ? FileResult::NotEmpty : FileResultFromErrno(errno);
    }
    return FileResult::Ok;
}

FileResult Folder::Rename(std::string_view name, const Folder& to, std::string_view newName, bool replace) const {
    if (const auto r = CheckCallFault(FaultPoint::Rename); r != FileResult::Ok) {
        return r;
    }
    const std::string from(name);
    const std::string target(newName);
    UniqueFd lock;
    if (replace) {
        if (const FileResult held = HoldShareLock(to.Descriptor(), target.c_str(), lock); held != FileResult::Ok) {
            return held;
        }
    }
    if (::renameat2(fd_.Get(), from.c_str(), to.Descriptor(), target.c_str(), replace ? 0 : RENAME_NOREPLACE) == 0) {
        return FileResult::Ok;
    }
    if (replace || (errno != EINVAL && errno != ENOSYS)) {
        return FileResultFromErrno(errno);
    }
    // A file system without RENAME_NOREPLACE: look first, then rename.
    struct stat st {};
    if (::fstatat(to.Descriptor(), target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return FileResult::AlreadyExists;
    }
    return ::renameat(fd_.Get(), from.c_str(), to.Descriptor(), target.c_str()) == 0 ? FileResult::Ok
                                                                                     : FileResultFromErrno(errno);
}

FileResult Folder::SetMode(std::uint32_t mode) const {
    return SetDescriptorMode(fd_.Get(), static_cast<mode_t>(mode)) ? FileResult::Ok : FileResultFromErrno(errno);
}

FileResult Folder::Sync() const {
    if (const auto r = CheckCallFault(FaultPoint::Sync); r != FileResult::Ok) {
        return r;
    }
    return ::fsync(fd_.Get()) == 0 ? FileResult::Ok : FileResultFromErrno(errno);
}

bool DeleteTreeIn(const Folder& parent, std::string_view name, std::size_t pathUnits, const ItemIdentity* seen) {
    return DeleteFolderIn(parent, name, pathUnits, seen) == FileResult::Ok;
}

bool DeleteHeldTree(const Folder& parent, std::string_view name, const Folder& folder, std::size_t pathUnits) {
    ItemStatus atName;
    return DeleteBelow(folder, pathUnits) && parent.Look(name, atName) == FileResult::Ok &&
           atName.identity == folder.Status().identity && parent.RemoveFolder(name) == FileResult::Ok;
}

void SetListedHook(ListedHook hook) {
    listedHook.store(hook, std::memory_order_release);
}

void IgnoreEntryTypes(bool ignored) {
    entryTypesIgnored.store(ignored, std::memory_order_relaxed);
}

void SetMadeHook(MadeHook hook) {
    madeHook.store(hook, std::memory_order_release);
}

} // namespace kestrum::platform
