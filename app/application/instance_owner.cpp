/*
 * Keeps a small note in the runtime folder holding the decimal process id of the instance that
 * owns the mutex. NoteInstanceOwner writes it to a temporary file and moves that over the note,
 * and NotedInstanceOwner reads it back and drops the id of a process that no longer runs.
 * ForgetInstanceOwner deletes the note only while it still names the given id, so a later owner's
 * note is left alone. ReadNote serves both the reader and the forgetter.
 */
#include "app/application/instance_owner.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <string>

#include <signal.h>

#include "platform/file.h"
#include "platform/file_ops.h"
#include "platform/folders.h"

namespace kestrum::app {

namespace {

// Any positive 64-bit id has at most 19 decimal digits, so 20 bytes hold every valid note.
constexpr std::size_t kMaxNoteBytes = 20;

std::optional<std::int64_t> ReadNote(const std::u16string& path) {
    platform::File file;
    if (file.Open(path, "rb") != platform::FileResult::Ok) {
        return std::nullopt;
    }
    // One byte more than the limit is read, so a longer file reports length 21 and is refused
    // instead of being cut to its first 20 bytes.
    std::array<char, kMaxNoteBytes + 1> text{};
    const std::size_t length = file.Read(text.data(), text.size());
    // Only read from; its close cannot lose data.
    (void)file.Close();
    if (length == 0 || length > kMaxNoteBytes) {
        return std::nullopt;
    }
    std::int64_t pid = 0;
    // The number must cover the whole text: "123\n" stops at the newline and is refused, as are
    // "0" and "-5".
    const auto [end, error] = std::from_chars(text.data(), text.data() + length, pid);
    if (error != std::errc() || end != text.data() + length || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

bool ProcessRuns(std::int64_t pid) {
    // Signal 0 only checks for the process; EPERM means it exists but belongs to another user, so
    // it still counts as running.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

std::u16string InstanceOwnerNotePath() {
    const std::u16string folder = platform::RuntimeFolder();
    return folder.empty() ? std::u16string() : folder + u"/Kestrum730.owner";
}

bool NoteInstanceOwner(std::int64_t pid) {
    const std::u16string path = InstanceOwnerNotePath();
    if (path.empty() || pid <= 0) {
        return false;
    }
    std::u16string temp;
    if (platform::MakeTempFileName(platform::RuntimeFolder(), u".KSO", u".tmp", temp) != platform::FileResult::Ok) {
        return false;
    }
    const std::string text = std::to_string(pid);
    platform::File file;
    bool written =
        file.Open(temp, "wb", platform::FileShare::Read, platform::FileCreation::Private) == platform::FileResult::Ok &&
        file.Write(text.data(), text.size()) == text.size();
    // Close runs even after a failed open or write, and a failure at close also makes the note
    // count as not written.
    written = file.Close() == platform::FileResult::Ok && written;
    // A reader sees the old note or the new one, never half of one.
    if (!written || platform::MoveFileReplace(temp, path) != platform::FileResult::Ok) {
        // Already failing; a leftover temporary holds a process id only.
        (void)platform::DeletePlainFile(temp);
        return false;
    }
    return true;
}

std::optional<std::int64_t> NotedInstanceOwner() {
    const std::u16string path = InstanceOwnerNotePath();
    if (path.empty()) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> pid = ReadNote(path);
    if (!pid || !ProcessRuns(*pid)) {
        return std::nullopt;
    }
    return pid;
}

void ForgetInstanceOwner(std::int64_t pid) {
    const std::u16string path = InstanceOwnerNotePath();
    if (!path.empty() && ReadNote(path) == pid) {
        // A note left names a process that is gone, which its readers check.
        (void)platform::DeletePlainFile(path);
    }
}

} // namespace kestrum::app
