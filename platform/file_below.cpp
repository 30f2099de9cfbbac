/*
 * Writes and deletes files below a base folder by walking the relative path one step at a time
 * with openat on the descriptor of the folder before it, so no link below the base is followed.
 * OpenParent checks and splits the path, then walks to the folder that holds the last step, making
 * missing folders when asked. PutFileBelow writes a hidden temporary file there, syncs it, and
 * renames or hard-links it onto the final name. DeleteFileBelow reuses the walk and unlinks the
 * last step.
 */
#include "platform/file_below.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/secure_random.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

namespace kestrum::platform {

namespace {

constexpr mode_t kFolderMode = 0755;

// The steps of a relative path; false for an empty one or one with an empty, "." or ".." step.
bool SplitSteps(std::u16string_view relative, std::vector<std::string>& steps) {
    // Steps are split on the UTF-8 bytes and appended to `steps`. For example, "a/b" gives a and
    // b, while "a/", "/a" and "a//b" each meet an empty step and fail, so a leading or trailing
    // slash is refused.
    const std::string text = ToUtf8(relative);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        std::string step = text.substr(start, end - start);
        if (step.empty() || step == "." || step == "..") {
            return false;
        }
        steps.push_back(std::move(step));
        start = end + 1;
    }
    return !steps.empty();
}

FileResult FromErrno(int error) {
    // A link where a folder should be, or a file there: the way is not gone.
    return error == ELOOP || error == ENOTDIR ? FileResult::AccessDenied : FileResultFromErrno(error);
}

// Splits the path into steps and opens the folder that holds the last one, making the missing ones when asked.
FileResult OpenParent(const std::u16string& folder, std::u16string_view relative, bool make,
                      std::vector<std::string>& steps, UniqueFd& at) {
    if (!SplitSteps(relative, steps)) {
        return FileResult::AccessDenied;
    }
    // The base folder itself is opened by name with links followed; only the steps below it use
    // O_NOFOLLOW.
    at.Reset(::open(ToUtf8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!at.IsOpen()) {
        return FromErrno(errno);
    }
    // Walks every step except the last, so `at` ends on the folder that must hold the final name;
    // a one-step path leaves it on the base.
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        // EEXIST is let through, and the openat below decides whether what holds the name is a
        // real folder.
        if (make && ::mkdirat(at.Get(), steps[i].c_str(), kFolderMode) != 0 && errno != EEXIST) {
            return FromErrno(errno);
        }
        // O_NOFOLLOW with O_DIRECTORY makes a link or a file at this step fail, and FromErrno
        // turns that failure into AccessDenied.
        UniqueFd next(::openat(at.Get(), steps[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.IsOpen()) {
            return FromErrno(errno);
        }
        at = std::move(next);
    }
    return FileResult::Ok;
}

// Writes only as many bytes as WriteAllowance grants; when it grants fewer than all, the result it
// filled in is returned once those bytes are written.
FileResult WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    FileResult injected = FileResult::Ok;
    const std::size_t allowed = WriteAllowance(bytes.size(), &injected);
    for (std::size_t done = 0; done < allowed;) {
        const ssize_t n = ::write(fd, bytes.data() + done, allowed - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? FromErrno(errno) : FileResult::Failed;
        }
        done += static_cast<std::size_t>(n);
    }
    return allowed < bytes.size() ? injected : FileResult::Ok;
}

std::string TemporaryName() {
    static constexpr char kSymbols[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = ".kbelow";
    for (int i = 0; i < 8; ++i) {
        // sizeof counts the terminating NUL, hence the minus one, which leaves 36 symbols; each
        // name is .kbelow, then 8 of them, then .tmp, hidden by the leading dot.
        name += kSymbols[SecureRandomBelow(sizeof kSymbols - 1)];
    }
    return name + ".tmp";
}

// The bytes under a temporary name, then under `relative`: renamed over what is there, or linked there so
// that a taken name fails the link and keeps its item.
FileResult PutFileBelow(const std::u16string& folder, std::u16string_view relative, std::span<const std::uint8_t> bytes,
                        unsigned mode, bool replace) {
    std::vector<std::string> steps;
    UniqueFd at;
    if (const auto opened = OpenParent(folder, relative, true, steps, at); opened != FileResult::Ok) {
        return opened;
    }
    // AT_SYMLINK_NOFOLLOW makes a link at the final name count as existing, dangling or not.
    struct stat existing {};
    if (::fstatat(at.Get(), steps.back().c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            return FileResult::AccessDenied;
        }
        if (!replace) {
            return FileResult::AlreadyExists;
        }
    }
    std::string temporary;
    UniqueFd file;
    // O_EXCL with O_NOFOLLOW only ever creates a new file; on EEXIST another random name is tried,
    // up to 16 times, after which the call gives Failed.
    for (int attempt = 0; attempt < 16 && !file.IsOpen(); ++attempt) {
        temporary = TemporaryName();
        file.Reset(::openat(at.Get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.IsOpen() && errno != EEXIST) {
            return FromErrno(errno);
        }
    }
    if (!file.IsOpen()) {
        return FileResult::Failed;
    }
    FileResult result = WriteAll(file.Get(), bytes);
    // The final mode is set only after writing, and fsync makes content and mode durable before
    // the name shows them.
    if (result == FileResult::Ok &&
        (::fchmod(file.Get(), static_cast<mode_t>(mode)) != 0 || ::fsync(file.Get()) != 0)) {
        result = FromErrno(errno);
    }
    if (result == FileResult::Ok) {
        // renameat replaces the old item whole; linkat fails with EEXIST if the name was taken
        // after the check above, which gives AlreadyExists.
        const int placed = replace ? ::renameat(at.Get(), temporary.c_str(), at.Get(), steps.back().c_str())
                                   : ::linkat(at.Get(), temporary.c_str(), at.Get(), steps.back().c_str(), 0);
        if (placed != 0) {
            result = FromErrno(errno);
        } else if (replace) {
            return FileResult::Ok;
        }
    }
    // Gone in every case but a rename: after a link the name holds the file by itself.
    ::unlinkat(at.Get(), temporary.c_str(), 0);
    return result;
}

} // namespace

FileResult WriteFileBelow(const std::u16string& folder, std::u16string_view relative,
                          std::span<const std::uint8_t> bytes, unsigned mode) {
    return PutFileBelow(folder, relative, bytes, mode, true);
}

FileResult CreateFileBelow(const std::u16string& folder, std::u16string_view relative,
                           std::span<const std::uint8_t> bytes, unsigned mode) {
    return PutFileBelow(folder, relative, bytes, mode, false);
}

FileResult DeleteFileBelow(const std::u16string& folder, std::u16string_view relative) {
    std::vector<std::string> steps;
    UniqueFd at;
    if (const auto opened = OpenParent(folder, relative, false, steps, at); opened != FileResult::Ok) {
        return opened;
    }
    // unlinkat without AT_REMOVEDIR removes a file or a link but not a folder.
    return ::unlinkat(at.Get(), steps.back().c_str(), 0) == 0 ? FileResult::Ok : FromErrno(errno);
}

} // namespace kestrum::platform
