/*
 * Flushes files, folders and whole file systems to disk, finds unused random names, renames a file
 * over another, copies into a newly created file, and derives default modes from the umask. Each
 * operation that a fault point counts checks it before touching the disk, so an armed fault
 * changes nothing. The three sync calls share OpenAndFlush and differ only in open flags and flush
 * function. FreeRandomName relies on RandomName and only tests that a name is unused; it creates
 * nothing. CopyIntoNewFile copies with CopyContent, then sets mode and times, flushes, and unlinks
 * its target on any failure.
 */
#include "platform/durable_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/path.h"
#include "platform/secure_random.h"
#include "platform/share_lock.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

namespace kestrum::platform {

namespace {

// errno is read when this runs, so it must be called right after the failing call, before anything
// else can change errno.
FileResult LastErrno() {
    return FileResultFromErrno(errno);
}

FileResult SyncDescriptor(int fd) {
    return ::fsync(fd) == 0 ? FileResult::Ok : LastErrno();
}

// Opens the item for reading and flushes it with `flush` (fsync or syncfs); the Sync point counts it.
FileResult OpenAndFlush(const std::string& native, int flags, int (*flush)(int)) {
    // The fault check comes before the open, so an armed Sync fault fails without opening
    // anything.
    if (const auto r = CheckCallFault(FaultPoint::Sync); r != FileResult::Ok) {
        return r;
    }
    // A read-only descriptor is enough for fsync and syncfs; `flags` adds O_NOFOLLOW for a file or
    // O_DIRECTORY for a folder.
    const UniqueFd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC | flags));
    if (!fd.IsOpen()) {
        return LastErrno();
    }
    return flush(fd.Get()) == 0 ? FileResult::Ok : LastErrno();
}

// A path with no folder part means the working folder: u"a.txt" gives ".", so that folder is the
// one flushed.
std::string NativeFolderOf(const std::u16string& path) {
    const auto folder = FindFolder(path);
    return folder.empty() ? std::string(".") : ToUtf8(std::u16string(folder));
}

// Reads up to 64 KiB at a time until read returns 0, retrying EINTR; the inner loop finishes short
// writes. For example, a read of 65536 bytes whose first write takes 40000 goes on with the other
// 25536 from offset 40000.
FileResult CopyContent(int from, int to) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastErrno();
        }
        if (n == 0) {
            return FileResult::Ok;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return LastErrno();
            }
            done += w;
        }
    }
}

} // namespace

FileResult SyncFile(const std::u16string& path) {
    return OpenAndFlush(ToUtf8(path), O_NOFOLLOW, ::fsync);
}

FileResult SyncFolderOf(const std::u16string& path) {
    return OpenAndFlush(NativeFolderOf(path), O_DIRECTORY, ::fsync);
}

FileResult SyncFileSystemOf(const std::u16string& path) {
    return OpenAndFlush(ToUtf8(path), O_NOFOLLOW, ::syncfs);
}

// The stem fills the first slots of the 12, and random characters fill the rest. With stem "ab",
// 10 random bytes are drawn, each mapped through `% 36` onto the alphabet. A stem of 12 or more
// leaves no slot and gives an empty name.
std::u16string RandomName(std::u16string_view prefix, std::u16string_view extension, std::u16string_view stem) {
    static constexpr char16_t kAlphabet[] = u"abcdefghijklmnopqrstuvwxyz0123456789";
    std::array<std::uint8_t, kRandomNameCharacters> random{};
    if (stem.size() >= random.size() || !FillSecureRandom(random.data(), random.size() - stem.size())) {
        return {};
    }
    std::u16string name(prefix);
    name.append(stem);
    for (std::size_t i = 0; i < random.size() - stem.size(); ++i) {
        name.push_back(kAlphabet[random[i] % 36]);
    }
    name.append(extension);
    return name;
}

FileResult FreeRandomName(const std::u16string& folder, std::u16string_view prefix, std::u16string_view extension,
                          std::u16string& path, std::u16string_view stem) {
    // A slash is added only between a non-empty folder and the name; an empty folder gives a bare
    // name, relative to the working folder.
    const std::size_t separator = !folder.empty() && folder.back() != u'/' ? 1 : 0;
    // kRandomNameCharacters covers stem and random part together, since the two always make 12.
    if (folder.size() + separator + prefix.size() + kRandomNameCharacters + extension.size() >= kMaxPath) {
        return FileResult::TooLong;
    }
    // A name counts as free only when lstat fails with ENOENT. An existing item, a dangling link
    // (lstat does not follow it) or any other lstat error all count as taken. After 16 taken names
    // the result is AlreadyExists.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::u16string random = RandomName(prefix, extension, stem);
        if (random.empty()) {
            return FileResult::Failed;
        }
        std::u16string name = folder;
        if (separator != 0) {
            name += u'/';
        }
        name += random;
        struct stat st {};
        if (::lstat(ToUtf8(name).c_str(), &st) != 0 && errno == ENOENT) {
            path = std::move(name);
            return FileResult::Ok;
        }
    }
    return FileResult::AlreadyExists;
}

FileResult RenameReplacing(const std::u16string& from, const std::u16string& to) {
    if (const auto r = CheckCallFault(FaultPoint::Rename); r != FileResult::Ok) {
        return r;
    }
    const std::string source = ToUtf8(from);
    const std::string target = ToUtf8(to);
    struct stat sourceStat {};
    // lstat, not stat: a link at `from` is looked at, and renamed, as the link itself.
    if (::lstat(source.c_str(), &sourceStat) != 0) {
        return LastErrno();
    }
    if (S_ISDIR(sourceStat.st_mode)) {
        return FileResult::AccessDenied;
    }
    // sourceLock and targetLock live until the function returns, so whatever LockForChange keeps
    // in them lasts across the rename below.
    UniqueFd sourceLock;
    if (const auto r = LockForChange(source, sourceLock); r != FileResult::Ok) {
        return r;
    }
    UniqueFd targetLock;
    struct stat targetStat {};
    // A missing target takes no lock and the rename gives it a free name. A link or other item
    // that is neither folder nor regular file is replaced without a lock.
    if (::lstat(target.c_str(), &targetStat) == 0) {
        if (S_ISDIR(targetStat.st_mode)) {
            return FileResult::AccessDenied;
        }
        if (S_ISREG(targetStat.st_mode)) {
            if (const auto r = LockForChange(target, targetLock); r != FileResult::Ok) {
                return r;
            }
        }
    }
    if (::rename(source.c_str(), target.c_str()) != 0) {
        // EXDEV, a rename across file systems, becomes Failed; nothing is copied.
        return errno == EXDEV ? FileResult::Failed : LastErrno();
    }
    return FileResult::Ok;
}

FileResult CopyIntoNewFile(const std::u16string& from, const std::u16string& to) {
    if (const auto r = CheckCallFault(FaultPoint::Copy); r != FileResult::Ok) {
        return r;
    }
    // The source name may follow a link, but its kind is checked with fstat on the opened
    // descriptor, so the check and the copy concern the same item.
    const UniqueFd source(::open(ToUtf8(from).c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.IsOpen()) {
        return LastErrno();
    }
    struct stat sourceStat {};
    if (::fstat(source.Get(), &sourceStat) != 0) {
        return LastErrno();
    }
    if (!S_ISREG(sourceStat.st_mode)) {
        return FileResult::AccessDenied;
    }
    const std::string target = ToUtf8(to);
    // O_EXCL with O_NOFOLLOW refuses any item already at `to`, a link included; an open refused
    // here returns before the unlink below, so an item that was already there is never removed.
    const UniqueFd copy(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.IsOpen()) {
        return LastErrno();
    }
    FileResult result = CopyContent(source.Get(), copy.Get());
    // times[0] is the access time and times[1] the modification time. They are set after the
    // content, since writing the content would change the modification time.
    const struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    if (result == FileResult::Ok &&
        (::fchmod(copy.Get(), sourceStat.st_mode & 0777) != 0 || ::futimens(copy.Get(), times) != 0)) {
        result = LastErrno();
    }
    if (result == FileResult::Ok) {
        result = SyncDescriptor(copy.Get());
    }
    if (result != FileResult::Ok) {
        ::unlink(target.c_str());
    }
    return result;
}

namespace {

// Read where the kernel reports it: umask(2) would change it for every thread meanwhile.
std::uint32_t CurrentUmask() {
    // The "Umask:" line holds octal text, for example "Umask:\t0022". substr(6) gives "\t0022",
    // and stoul skips the tab and reads base 8, giving 022. Without that line, the result is 022.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            return static_cast<std::uint32_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    return 022;
}

} // namespace

// With umask 022: 0666 & ~022 = 0644. The umask is read on each call, so a later umask change
// shows at the next call.
std::uint32_t DefaultFileMode() {
    return 0666u & ~CurrentUmask();
}

// With umask 022: 0777 & ~022 = 0755.
std::uint32_t DefaultFolderMode() {
    return 0777u & ~CurrentUmask();
}

} // namespace kestrum::platform
