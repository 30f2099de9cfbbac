// JobJournal: what a job leaves in flight outside its private folders, written to its work folder
// before each step that leaves it: the job's kind, its process, the item it places or replaces, the
// hidden name an old item waits under, the temporary names a new one is written to and a source that
// is being deleted under a hidden name. The sweep at the next start reads it to finish or undo what
// an interrupted run left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_result.h"
#include "platform/process_identity.h"
#include "platform/tree_walker.h"

namespace kestrum::core {

// A partial new item (a file or a folder) to remove, and its identity once it was made: only that
// item is removed. A file recorded before it was made has none; no folder is removed for it.
struct JournalTemporary {
    std::u16string path;
    platform::ItemIdentity identity;
    friend bool operator==(const JournalTemporary&, const JournalTemporary&) = default;
};

struct JournalRecord {
    std::string kind;
    platform::ProcessIdentity owner;
    std::u16string stem;                       // random, begins every hidden name the job makes
    std::u16string item;                       // the visible name the job places or replaces
    std::u16string aside;                      // the old item while it waits under a hidden name
    platform::ItemIdentity asideIdentity;      // and its identity, so that only it comes back or goes
    std::vector<JournalTemporary> temporaries; // partial new items to remove
    std::string note;                          // what else the job's kind needs to know
    std::u16string removing;                   // a locked source folder, under its hidden name, being deleted
    std::uint64_t removingDevice = 0;          // and the folder's identity, so that only it is deleted
    std::uint64_t removingInode = 0;
};

// A job's stem takes this many of a hidden name's random characters; the rest tell its names apart.
inline constexpr std::size_t kJobStemCharacters = 8;

// No job writes more than a few lines: a larger journal is none of ours and is not read.
inline constexpr std::size_t kMaxJournalBytes = 64 * 1024;

// The process that wrote the record still runs and is not this one (this process knows its own
// running jobs; a record of its own that is not one of them is left from an earlier job).
bool IsJournalOwnerRunning(const JournalRecord& record);

// Reads <folder>/journal; false when there is none, it cannot be read, it is larger than
// kMaxJournalBytes or it names no owner.
[[nodiscard]] bool ReadJournal(const std::u16string& folder, JournalRecord& record);

// The record in a journal's text; false when it names no owner.
[[nodiscard]] bool ParseJournal(std::string_view text, JournalRecord& record);

class JobJournal {
public:
    // Without a folder every call succeeds and records nothing (a job that never leaves its
    // private folders needs no journal).
    JobJournal() = default;
    // Starts the journal of this process in folder, with a new stem.
    [[nodiscard]] bool Begin(const std::u16string& folder, std::string_view kind);

    // A free hidden name in folder (prefix ".KS" and a letter) that carries the job's stem, so that
    // the sweep removes only names this job made; without a journal, a free random name.
    [[nodiscard]] platform::FileResult FreeHiddenName(const std::u16string& folder, std::u16string_view prefix,
                                                      std::u16string_view extension, std::u16string& path) const;

    // Each change is written whole and flushed before it returns; false when it cannot be.
    [[nodiscard]] bool SetItem(const std::u16string& item);
    [[nodiscard]] bool SetAside(const std::u16string& aside, const platform::ItemIdentity& identity);
    // identity: the item made at path, or none for a file recorded before it is made.
    [[nodiscard]] bool AddTemporary(const std::u16string& path, const platform::ItemIdentity& identity = {});
    [[nodiscard]] bool DropTemporary(const std::u16string& path);
    [[nodiscard]] bool SetNote(std::string_view note);
    // A folder about to be deleted under the hidden name `removing`; an empty name clears it.
    [[nodiscard]] bool SetRemoval(const std::u16string& removing, std::uint64_t device, std::uint64_t inode);
    // The item is settled: its old item is resolved, and of the temporaries only those that could
    // not be removed stay recorded, for the job's end or the sweep to remove.
    [[nodiscard]] bool Settle();

    const JournalRecord& record() const { return record_; }

private:
    [[nodiscard]] bool Write();

    std::u16string folder_;
    JournalRecord record_;
};

} // namespace kestrum::core
