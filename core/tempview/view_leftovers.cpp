#include "core/tempview/view_leftovers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/engine/job_journal.h"
#include "core/engine/recovered_copies.h"
#include "core/fs/delete_helpers.h"
#include "core/fs/path_append.h"
#include "core/tempview/temp_view_session.h"
#include "platform/dir_listing.h"
#include "platform/file_times.h"

namespace kestrum::core {

namespace {

bool ChangedSinceWriteBack(const std::u16string& copy, const JournalRecord& record) {
    platform::FileTimes times;
    return platform::ReadFileTimes(copy, times) != platform::FileResult::Ok ||
           ViewTimeText(times.lastWrite) != record.note;
}

} // namespace

void RescueLeftoverView() {
    const std::u16string folder = TempViewFolder();
    if (platform::ItemKind(folder) != platform::EntryKind::Directory) {
        return;
    }
    JournalRecord record;
    const bool journaled = ReadJournal(folder, record) && record.kind == kViewJournalKind;
    if (journaled && IsJournalOwnerRunning(record)) {
        return;
    }
    bool copiesKept = true;
    std::vector<platform::DirEntry> entries;
    if (platform::ListDirectory(folder, entries) == platform::FileResult::Ok) {
        for (const platform::DirEntry& entry : entries) {
            std::u16string path = folder;
            if (entry.kind != platform::EntryKind::File || !entry.exactName ||
                AppendPath(path, entry.name) != kAppendPathDone) {
                continue;
            }
            const bool isCopy = !journaled || std::ranges::find(record.temporaries, path, &JournalTemporary::path) !=
                                                  record.temporaries.end();
            if (isCopy && (!journaled || ChangedSinceWriteBack(path, record))) {
                copiesKept = !KeepRecoveredCopy(path).empty() && copiesKept;
            }
        }
    }
    // An edited copy that could not be moved is the only one: the folder waits for the next start.
    if (!copiesKept) {
        return;
    }
    // Its copies are kept above; a folder that stays is tried again at the next start.
    (void)DeleteFolderTree(folder);
}

} // namespace kestrum::core
