/*
 * Maps POSIX file state onto Windows-style attribute bits: hidden from a leading dot, read-only
 * from the owner write bit, directory or archive from the kind. GetFileAttributes follows links,
 * and falls back to the link itself when the target cannot be reached. SetFileAttributes changes
 * only write bits, through a descriptor opened without following the last step.
 */
#include "platform/file_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "platform/descriptor_mode.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

namespace kestrum::platform {

namespace {

// Trailing slashes are stripped, but a lone "/" is kept. u"dir/.cache/" gives ".cache", which is
// hidden; "." and ".." are not.
bool IsHiddenName(std::u16string_view path) {
    while (path.size() > 1 && path.back() == u'/') {
        path.remove_suffix(1);
    }
    const auto name = FindFileName(path);
    return !name.empty() && name.front() == u'.' && name != u"." && name != u"..";
}

} // namespace

std::uint32_t GetFileAttributes(const std::u16string& path) {
    const auto native = ToUtf8(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) {
        // stat failed. A link whose target cannot be reached is reported as an archive file;
        // anything else is invalid.
        if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return kInvalidFileAttributes;
        }
        return kFileAttributeArchive | (IsHiddenName(path) ? kFileAttributeHidden : 0);
    }
    const EntryKind kind = S_ISDIR(st.st_mode)   ? EntryKind::Directory
                           : S_ISREG(st.st_mode) ? EntryKind::File
                                                 : EntryKind::Other;
    return AttributesOf(kind, st.st_mode, path);
}

// EntryKind::Other gets neither the directory nor the archive bit.
std::uint32_t AttributesOf(EntryKind kind, std::uint32_t mode, std::u16string_view name) {
    std::uint32_t attributes = 0;
    if (kind == EntryKind::Directory) {
        attributes |= kFileAttributeDirectory;
    } else if (kind == EntryKind::File) {
        attributes |= kFileAttributeArchive;
    }
    if ((mode & S_IWUSR) == 0) {
        attributes |= kFileAttributeReadOnly;
    }
    if (IsHiddenName(name)) {
        attributes |= kFileAttributeHidden;
    }
    return attributes;
}

bool SetReadOnly(const File& file) {
    struct stat st {};
    // Clears every write bit and keeps the rest, for example 0664 becomes 0444.
    return file.IsOpen() && ::fstat(file.Descriptor(), &st) == 0 &&
           ::fchmod(file.Descriptor(), st.st_mode & 07777 & ~mode_t{0222}) == 0;
}

bool SetFileAttributes(const std::u16string& path, std::uint32_t attributes) {
    // The item is looked at and changed through one descriptor that never followed its last step: a
    // link swapped in for it after the look is never reached through.
    const UniqueFd item(::open(ToUtf8(path).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!item.IsOpen() || ::fstat(item.Get(), &st) != 0) {
        return false;
    }
    // chmod would reach through a link to its target, which may lie anywhere.
    if (S_ISLNK(st.st_mode)) {
        return true;
    }
    const mode_t mode = st.st_mode & 07777;
    // Read-only clears all three write bits, while clearing it adds back only the owner's: 0444
    // becomes 0644. When nothing changes, no call is made.
    const mode_t wanted = (attributes & kFileAttributeReadOnly) != 0 ? mode & ~mode_t{0222} : mode | S_IWUSR;
    return wanted == mode || SetDescriptorMode(item.Get(), wanted);
}

} // namespace kestrum::platform
