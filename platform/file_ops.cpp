/*
 * Works on whole items by path with stat, rename, link and unlink, mapping errno values through
 * FileResultFromErrno. Replacing or deleting a regular file first takes its share lock through
 * LockForChange and keeps it in a UniqueFd until the change is done; CheckReplaceable applies one
 * set of rules to every existing target. Copies go to a unique temporary file in the target's
 * folder and are renamed into place. Moves fall back to such a copy plus an unlink when rename
 * crosses file systems. Copy, move and delete first consult CheckCallFault.
 */
#include "platform/file_ops.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "platform/durable_file.h"
#include "platform/fault_injection.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/share_lock.h"
#include "platform/text.h"

namespace kestrum::platform {

namespace {

FileResult LastErrno() {
    return FileResultFromErrno(errno);
}

// The folder of `path` in native form, "." when it has none.
std::u16string FolderOf(const std::u16string& path) {
    const auto folder = FindFolder(path);
    // An empty folder part gives ".", so the temporary for a bare name is made in the current
    // folder.
    return folder.empty() ? std::u16string(u".") : std::u16string(folder);
}

// Creates an empty 0600 file named folder/<prefix>XXXXXX<suffix> with no length rule of its own.
FileResult CreateUniqueFile(const std::u16string& folder, std::u16string_view prefix, std::u16string_view suffix,
                            std::u16string& path) {
    std::u16string name = folder;
    if (!name.empty() && name.back() != u'/') {
        name += u'/';
    }
    name.append(prefix);
    name += u"XXXXXX";
    name.append(suffix);
    std::string native = ToUtf8(name);
    // mkostemps counts the suffix in bytes of the UTF-8 name, so its length is measured after
    // conversion. The six X's before the suffix are replaced in place; for example,
    // d/.kcopyXXXXXX.tmp with suffix length 4.
    const auto suffixBytes = static_cast<int>(ToUtf8(suffix).size());
    const int fd = ::mkostemps(native.data(), suffixBytes, O_CLOEXEC);
    if (fd < 0) {
        return LastErrno();
    }
    ::close(fd);
    path = FromUtf8(native);
    return FileResult::Ok;
}

// Renames without replacing where the file system allows it, else through a hard link.
FileResult RenameNoReplace(const std::string& from, const std::string& to, bool isFolder) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return FileResult::Ok;
    }
    // EINVAL or ENOSYS means the flag or the call is not supported here, so the fallbacks run; any
    // other error is final.
    if (errno != EINVAL && errno != ENOSYS) {
        return LastErrno();
    }
    if (isFolder) {
        struct stat st {};
        if (::lstat(to.c_str(), &st) == 0) {
            return FileResult::AlreadyExists;
        }
        return ::rename(from.c_str(), to.c_str()) == 0 ? FileResult::Ok : LastErrno();
    }
    // link fails with EEXIST when the target is taken, which keeps the no-replace rule for files.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return LastErrno();
    }
    return ::unlink(from.c_str()) == 0 ? FileResult::Ok : LastErrno();
}

// The checks a replacing write of ours makes on an existing target. `holder` keeps the target's
// share lock while the caller replaces it.
FileResult CheckReplaceable(const std::string& target, const struct stat& st, UniqueFd& holder) {
    if (S_ISDIR(st.st_mode)) {
        return FileResult::AccessDenied;
    }
    // A link or other non-regular item is replaced by the rename itself, not written through, so
    // it needs neither the write-bit check nor a lock.
    if (!S_ISREG(st.st_mode)) {
        return FileResult::Ok;
    }
    // A missing owner write bit is the read-only attribute.
    if ((st.st_mode & S_IWUSR) == 0) {
        return FileResult::AccessDenied;
    }
    return LockForChange(target, holder);
}

FileResult CopyContent(File& source, File& target) {
    static constexpr std::size_t kChunk = 64 * 1024;
    std::vector<char> buffer(kChunk);
    for (;;) {
        const auto n = source.Read(buffer.data(), buffer.size());
        // A zero read ends the loop, and the source's LastError becomes the result, both for a
        // clean end and for a failed read.
        if (n == 0) {
            return source.LastError();
        }
        if (target.Write(buffer.data(), n) != n) {
            return target.LastError();
        }
    }
}

FileResult CopyWithoutFault(const std::u16string& from, const std::u16string& to, bool failIfExists) {
    File source;
    if (const auto r = source.Open(from, "rb"); r != FileResult::Ok) {
        return r;
    }
    // Taken before reading moves the access time.
    struct stat sourceStat {};
    if (::fstat(source.Descriptor(), &sourceStat) != 0) {
        return LastErrno();
    }
    const auto target = ToUtf8(to);
    UniqueFd targetLock;
    struct stat targetStat {};
    // lstat is used so that a link at the target counts as existing and is checked as a link,
    // never followed.
    if (::lstat(target.c_str(), &targetStat) == 0) {
        if (failIfExists) {
            return FileResult::AlreadyExists;
        }
        if (const auto r = CheckReplaceable(target, targetStat, targetLock); r != FileResult::Ok) {
            return r;
        }
    }
    std::u16string temporary;
    // The temporary sits in the target's folder so the final rename stays on one file system.
    if (const auto r = CreateUniqueFile(FolderOf(to), kCopyTempPrefix, kCopyTempExtension, temporary);
        r != FileResult::Ok) {
        return r;
    }
    const auto nativeTemporary = ToUtf8(temporary);
    // Every step after the temporary exists runs in this lambda, so every failure reaches the
    // unlink below.
    auto result = [&] {
        File copy;
        if (const auto r = copy.Open(temporary, "wb", FileShare::Exclusive, FileCreation::Private);
            r != FileResult::Ok) {
            return r;
        }
        if (const auto r = CopyContent(source, copy); r != FileResult::Ok) {
            return r;
        }
        const struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
        // Only permission bits are copied, since & 0777 drops setuid, setgid and sticky; the times
        // come from the stat taken before reading.
        if (::fchmod(copy.Descriptor(), sourceStat.st_mode & 0777) != 0 || ::futimens(copy.Descriptor(), times) != 0) {
            return LastErrno();
        }
        // Flush and Close are checked before the rename, so a write error never puts a partial
        // copy in place.
        if (!copy.Flush()) {
            return copy.LastError();
        }
        if (const auto r = copy.Close(); r != FileResult::Ok) {
            return r;
        }
        if (failIfExists) {
            return RenameNoReplace(nativeTemporary, target, false);
        }
        return ::rename(nativeTemporary.c_str(), target.c_str()) == 0 ? FileResult::Ok : LastErrno();
    }();
    if (result != FileResult::Ok) {
        ::unlink(nativeTemporary.c_str());
    }
    return result;
}

FileResult Move(const std::u16string& from, const std::u16string& to, bool replace) {
    if (const auto r = CheckCallFault(FaultPoint::Rename); r != FileResult::Ok) {
        return r;
    }
    const auto source = ToUtf8(from);
    const auto target = ToUtf8(to);
    struct stat sourceStat {};
    // lstat: a link is moved itself, not its target.
    if (::lstat(source.c_str(), &sourceStat) != 0) {
        return LastErrno();
    }
    UniqueFd sourceLock;
    if (S_ISREG(sourceStat.st_mode)) {
        if (const auto r = LockForChange(source, sourceLock); r != FileResult::Ok) {
            return r;
        }
    }
    const bool isFolder = S_ISDIR(sourceStat.st_mode);
    UniqueFd targetLock;
    struct stat targetStat {};
    if (::lstat(target.c_str(), &targetStat) == 0) {
        if (!replace) {
            return FileResult::AlreadyExists;
        }
        // A folder never replaces an existing item.
        if (isFolder) {
            return FileResult::AccessDenied;
        }
        if (const auto r = CheckReplaceable(target, targetStat, targetLock); r != FileResult::Ok) {
            return r;
        }
    }
    // errno is cleared so the EXDEV test below sees only what the rename step left, not a value
    // from an earlier call.
    errno = 0;
    const FileResult result = replace ? (::rename(source.c_str(), target.c_str()) == 0 ? FileResult::Ok : LastErrno())
                                      : RenameNoReplace(source, target, isFolder);
    // Only a regular file that rename refused with EXDEV is copied; links and folders return the
    // rename error.
    if (result == FileResult::Ok || errno != EXDEV || !S_ISREG(sourceStat.st_mode)) {
        return result;
    }
    // Another file system: copy, then remove the source once the copy is in place.
    sourceLock.Reset();
    targetLock.Reset();
    // !replace becomes failIfExists, so a no-replace move keeps its rule across file systems.
    if (const auto r = CopyFileTo(from, to, !replace); r != FileResult::Ok) {
        return r;
    }
    // The copy's name must be on disk before its source goes: a crash must not lose both.
    if (const auto synced = SyncFolderOf(to); synced != FileResult::Ok) {
        return synced;
    }
    return ::unlink(source.c_str()) == 0 ? FileResult::Ok : LastErrno();
}

} // namespace

bool FileExists(const std::u16string& path) {
    struct stat st {};
    return ::lstat(ToUtf8(path).c_str(), &st) == 0;
}

bool IsDirectory(const std::u16string& path) {
    struct stat st {};
    return ::stat(ToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileResult GetFileSize(const std::u16string& path, std::uint64_t& size) {
    struct stat st {};
    if (::stat(ToUtf8(path).c_str(), &st) != 0) {
        return LastErrno();
    }
    // stat follows links, so a link to a folder is refused too.
    if (S_ISDIR(st.st_mode)) {
        return FileResult::AccessDenied;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return FileResult::Ok;
}

FileResult CopyFileTo(const std::u16string& from, const std::u16string& to, bool failIfExists) {
    if (const auto r = CheckCallFault(FaultPoint::Copy); r != FileResult::Ok) {
        return r;
    }
    return CopyWithoutFault(from, to, failIfExists);
}

FileResult MoveFileReplace(const std::u16string& from, const std::u16string& to) {
    return Move(from, to, true);
}

FileResult MoveFileNoReplace(const std::u16string& from, const std::u16string& to) {
    return Move(from, to, false);
}

FileResult DeletePlainFile(const std::u16string& path) {
    if (const auto r = CheckCallFault(FaultPoint::Delete); r != FileResult::Ok) {
        return r;
    }
    const auto native = ToUtf8(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0) {
        return LastErrno();
    }
    if (S_ISDIR(st.st_mode)) {
        return FileResult::AccessDenied;
    }
    UniqueFd lock;
    if (S_ISREG(st.st_mode)) {
        // The write-bit check applies to regular files only; a link is deleted whatever the mode
        // of its target.
        if ((st.st_mode & S_IWUSR) == 0) {
            return FileResult::AccessDenied;
        }
        // The lock stays held in `lock` through the unlink.
        if (const auto r = LockForChange(native, lock); r != FileResult::Ok) {
            return r;
        }
    }
    return ::unlink(native.c_str()) == 0 ? FileResult::Ok : LastErrno();
}

FileResult MakeTempFileName(const std::u16string& folder, std::u16string_view prefix, std::u16string_view extension,
                            std::u16string& path) {
    // Counts the '/' that CreateUniqueFile will add, in UTF-16 units; for example, "/tmp", ".KSE"
    // and ".tmp" give 4 + 1 + 4 + 6 + 4 = 19.
    const std::size_t separator = !folder.empty() && folder.back() != u'/' ? 1 : 0;
    if (folder.size() + separator + prefix.size() + 6 + extension.size() >= kMaxPath) {
        return FileResult::TooLong;
    }
    return CreateUniqueFile(folder, prefix, extension, path);
}

FileResult FreeSpace(const std::u16string& path, std::uint64_t& bytes) {
    struct statvfs st {};
    if (::statvfs(ToUtf8(path).c_str(), &st) != 0) {
        return LastErrno();
    }
    // f_bavail counts blocks free to unprivileged users, in units of f_frsize; 1000 blocks of 4096
    // bytes give 4096000.
    bytes = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
    return FileResult::Ok;
}

FileResult CreateDirectory(const std::u16string& path, unsigned mode) {
    return ::mkdir(ToUtf8(path).c_str(), static_cast<mode_t>(mode)) == 0 ? FileResult::Ok : LastErrno();
}

FileResult CreateDirectories(const std::u16string& path, unsigned mode) {
    const auto native = ToUtf8(path);
    // Most calls find the folder made already: one look instead of a step from the root.
    if (struct stat st{}; !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return FileResult::Ok;
    }
    // The search starts at 1 so a leading '/' makes no empty first part: "/a/b" makes "/a", then
    // "/a/b".
    for (std::size_t end = native.find('/', 1);; end = native.find('/', end + 1)) {
        const auto part = native.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0) {
            struct stat st {};
            if (errno != EEXIST) {
                return LastErrno();
            }
            // stat follows links, so a link to a folder passes as a folder; a file at a step gives
            // AlreadyExists.
            if (::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                return FileResult::AlreadyExists;
            }
        }
        if (end == std::string::npos) {
            return FileResult::Ok;
        }
    }
}

FileResult RemoveDirectory(const std::u16string& path) {
    if (const auto r = CheckCallFault(FaultPoint::Delete); r != FileResult::Ok) {
        return r;
    }
    const auto native = ToUtf8(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0) {
        return LastErrno();
    }
    // lstat is used so that a link to a folder is refused, and a folder without the owner write
    // bit counts as read-only.
    if (!S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
        return FileResult::AccessDenied;
    }
    if (::rmdir(native.c_str()) != 0) {
        // rmdir may report a non-empty folder as EEXIST or ENOTEMPTY; both give NotEmpty, the
        // latter through FileResultFromErrno.
        return errno == EEXIST ? FileResult::NotEmpty : LastErrno();
    }
    return FileResult::Ok;
}

} // namespace kestrum::platform
