#include "core/engine/source_removal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "core/engine/job_folder.h"
#include "core/engine/recovery_plan.h"
#include "core/fs/delete_helpers.h"
#include "platform/dir_listing.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/unique_fd.h"

namespace kestrum::core {

namespace {

constexpr std::u16string_view kRemovalPrefix = u".KSD";

enum class Seen { Folder, Nothing, Other };

// What is at `path` itself, looked at through a descriptor of the folder that holds it; Nothing only when
// that folder was read and holds no such name.
[[nodiscard]] Seen LookAt(const std::u16string& path, struct stat& st) {
    const std::u16string_view folder = platform::FindFolder(path);
    const std::u16string_view name = platform::FindFileName(path);
    if (folder.empty() || name.empty()) {
        return Seen::Other;
    }
    const platform::UniqueFd parent(
        ::open(platform::ToUtf8(std::u16string(folder)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.IsOpen()) {
        return Seen::Other;
    }
    if (::fstatat(parent.Get(), platform::ToUtf8(std::u16string(name)).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? Seen::Nothing : Seen::Other;
    }
    return S_ISDIR(st.st_mode) ? Seen::Folder : Seen::Other;
}

[[nodiscard]] bool FolderIdentity(const std::u16string& path, struct stat& st) {
    return LookAt(path, st) == Seen::Folder;
}

// A delete is known to hold only once its folder is flushed: until then a power cut can bring the plain
// folder back under its hidden name, so its record stays for the next sweep.
[[nodiscard]] RemovalOutcome RemovedOnceFlushed(const std::u16string& hidden) {
    return platform::SyncFolderOf(hidden) == platform::FileResult::Ok ? RemovalOutcome::Removed : RemovalOutcome::Stuck;
}

} // namespace

RemovalOutcome FinishRemoval(const JournalRecord& record) {
    struct stat st {};
    const platform::ItemIdentity recorded{record.removingDevice, record.removingInode};
    if (record.removing.empty()) {
        return RemovalOutcome::NotOurs;
    }
    const Seen seen = LookAt(record.removing, st);
    if (seen == Seen::Nothing) {
        return RemovedOnceFlushed(record.removing);
    }
    if (seen != Seen::Folder || static_cast<std::uint64_t>(st.st_dev) != recorded.device ||
        static_cast<std::uint64_t>(st.st_ino) != recorded.inode) {
        return RemovalOutcome::NotOurs;
    }
    // The folder opened for the delete must still be the one looked at above.
    if (DeleteFolderTree(record.removing, &recorded) == kFolderTreeDeleted) {
        return RemovedOnceFlushed(record.removing);
    }
    if (record.item.empty() || platform::MoveFileNoReplace(record.removing, record.item) != platform::FileResult::Ok) {
        return RemovalOutcome::Stuck;
    }
    // What is left is under its name again whether or not this reaches the disk.
    (void)platform::SyncFolderOf(record.item);
    return RemovalOutcome::Restored;
}

bool RemoveSourceFolder(const std::u16string& source, const platform::ItemIdentity& locked) {
    struct stat st {};
    JobFolders job;
    std::u16string hidden;
    // A folder moved in since the lock read the source is not the one the locked folder holds.
    if (!FolderIdentity(source, st) || static_cast<std::uint64_t>(st.st_dev) != locked.device ||
        static_cast<std::uint64_t>(st.st_ino) != locked.inode || !job.Create("remove") ||
        job.journal().FreeHiddenName(std::u16string(platform::FindFolder(source)), kRemovalPrefix, u"", hidden) !=
            platform::FileResult::Ok ||
        !job.journal().SetItem(source) ||
        !job.journal().SetRemoval(hidden, static_cast<std::uint64_t>(st.st_dev),
                                  static_cast<std::uint64_t>(st.st_ino))) {
        return false;
    }
    if (platform::MoveFileNoReplace(source, hidden) != platform::FileResult::Ok) {
        // Nothing was moved; a record left as it was names no folder of ours for the sweep.
        (void)job.journal().SetRemoval({}, 0, 0);
        return false;
    }
    // The hidden name must be on disk before the delete starts, or a crash could show the half
    // folder under its own name again; another folder moved in meanwhile is not ours to delete.
    RemovalOutcome outcome = RemovalOutcome::Stuck;
    if (struct stat moved{}; platform::SyncFolderOf(hidden) == platform::FileResult::Ok &&
                             FolderIdentity(hidden, moved) && moved.st_dev == st.st_dev && moved.st_ino == st.st_ino) {
        outcome = FinishRemoval(job.journal().record());
    } else if (platform::MoveFileNoReplace(hidden, source) == platform::FileResult::Ok) {
        outcome = RemovalOutcome::Restored;
    }
    if (outcome == RemovalOutcome::Stuck) {
        // The record stays with the job's folders for the sweep.
        return false;
    }
    // Settled; a record left as it was only makes the sweep look at the hidden name again.
    (void)job.journal().SetRemoval({}, 0, 0);
    return outcome == RemovalOutcome::Removed;
}

} // namespace kestrum::core
