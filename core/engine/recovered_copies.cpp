/*
 * Keeps plain copies in the Recovered folder and lists them in a notice file inside it.
 * KeepRecoveredCopy moves a file in and appends its new path as one line. TakeUnannouncedCopies
 * reads those lines at start and deletes the notice, so each noted copy is reported once.
 */
#include "core/engine/recovered_copies.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <sstream>

#include "core/engine/job_folder.h"
#include "core/fs/path_append.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

namespace kestrum::core {

namespace {

constexpr std::u16string_view kNoticeName = u".unannounced";

// Empty when Recovered cannot be had or the name does not fit; NoteForAnnouncement then skips the
// note.
std::u16string NoticePath() {
    std::u16string path = RecoveredFolder();
    return !path.empty() && AppendPath(path, kNoticeName) == kAppendPathDone ? path : std::u16string();
}

void NoteForAnnouncement(const std::u16string& kept) {
    const std::u16string notice = NoticePath();
    if (notice.empty()) {
        return;
    }
    // O_APPEND adds one line per copy, O_NOFOLLOW refuses a notice that is a symbolic link, and
    // 0600 keeps the list to the user. The write's count is ignored and the fsync is best effort.
    const platform::UniqueFd fd(
        ::open(platform::ToUtf8(notice).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.IsOpen()) {
        const std::string line = platform::ToUtf8(kept) + '\n';
        [[maybe_unused]] const ssize_t written = ::write(fd.Get(), line.data(), line.size());
        ::fsync(fd.Get());
    }
}

} // namespace

std::u16string RecoveredFolder() {
    return DataSubFolder(u"Recovered");
}

std::u16string KeepRecoveredCopy(const std::u16string& file) {
    const std::u16string folder = RecoveredFolder();
    if (folder.empty()) {
        return {};
    }
    const std::u16string name(platform::FindFileName(file));
    std::u16string kept = folder;
    // A name that is taken or will not fit gets a prefix of the local time (year-month-day,
    // hour.minute.second, then a space). When that is taken too, FreeRandomName draws a name with
    // the same prefix.
    if (AppendPath(kept, name) != kAppendPathDone || platform::FileExists(kept)) {
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S ", &local);
        kept = folder;
        if (AppendPath(kept, platform::FromUtf8(stamp) + name) != kAppendPathDone || platform::FileExists(kept)) {
            if (platform::FreeRandomName(folder, platform::FromUtf8(stamp), u"", kept) != platform::FileResult::Ok) {
                return {};
            }
        }
    }
    // The move is asked not to replace anything; on failure empty is returned, the file stays
    // where it was, and nothing is noted.
    if (platform::MoveFileNoReplace(file, kept) != platform::FileResult::Ok) {
        return {};
    }
    // The copy is kept under its new name either way; only its durability is best effort.
    (void)platform::SyncFolderOf(kept);
    NoteForAnnouncement(kept);
    return kept;
}

std::vector<std::u16string> TakeUnannouncedCopies() {
    std::vector<std::u16string> copies;
    // Asked at every start: the folder is not made for the question.
    std::u16string notice = platform::KestrumDataFolder();
    // Built by hand rather than through RecoveredFolder, so that a missing folder simply yields no
    // copies.
    if (AppendPath(notice, u"Recovered") != kAppendPathDone || AppendPath(notice, kNoticeName) != kAppendPathDone) {
        return copies;
    }
    const std::string native = platform::ToUtf8(notice);
    {
        const platform::UniqueFd fd(::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.IsOpen()) {
            // No readable notice means nothing to announce, and nothing is unlinked.
            return copies;
        }
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd.Get(), buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        std::istringstream lines(text);
        // Each nonempty line is one kept path, read as UTF-8.
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) {
                copies.push_back(platform::FromUtf8(line));
            }
        }
    }
    ::unlink(native.c_str());
    return copies;
}

} // namespace kestrum::core
