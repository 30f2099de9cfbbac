#include "core/engine/job_folder.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "core/engine/place_file.h"
#include "core/engine/recorded_devices.h"
#include "core/engine/recovery_plan.h"
#include "core/engine/source_removal.h"
#include "core/fs/delete_helpers.h"
#include "core/fs/path_append.h"
#include "platform/dir_listing.h"
#include "platform/durable_file.h"
#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/secure_random.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

constexpr std::u16string_view kJobPrefix = u"job-";
constexpr int kNameTries = 8;

// The work folders of this process's jobs that are still running (a job may run inside another,
// as a key bundle's lock inside the bundle's own record): never taken for interrupted ones.
std::mutex liveJobsMutex;
std::set<std::u16string> liveJobs;

bool IsLiveHere(const std::u16string& job) {
    std::lock_guard lock(liveJobsMutex);
    return liveJobs.contains(job);
}

// The names of the job folders in folder.
std::vector<std::u16string> JobNames(const std::u16string& folder) {
    std::vector<std::u16string> names;
    std::vector<platform::DirEntry> entries;
    if (platform::ListDirectory(folder, entries) != platform::FileResult::Ok) {
        return names;
    }
    for (const auto& entry : entries) {
        if (entry.kind == platform::EntryKind::Directory && entry.exactName &&
            std::u16string_view(entry.name).starts_with(kJobPrefix)) {
            names.push_back(entry.name);
        }
    }
    return names;
}

std::u16string Joined(const std::u16string& folder, std::u16string_view name) {
    std::u16string path = folder;
    return AppendPath(path, name) == kAppendPathDone ? path : std::u16string();
}

// What the journal says was in flight: the old item back under its name when that is empty (else
// the new one is complete there and the old one goes), the partial new items removed, a locked
// source's delete finished. Only the items the record tells apart are touched: whatever another
// user moved to their names stays. False when something of it is still there: the journal must stay
// for the next sweep.
[[nodiscard]] bool Recover(const JournalRecord& record) {
    bool settled = FinishRemoval(record) != RemovalOutcome::Stuck;
    if (!record.aside.empty() && HoldsRecordedItem(record.aside, record.asideIdentity)) {
        if (!record.item.empty() && !platform::FileExists(record.item)) {
            // When the move fails the item stays under its aside name; nothing is removed.
            settled = platform::MoveFileNoReplace(record.aside, record.item) == platform::FileResult::Ok;
        } else {
            settled = RemoveRecordedItem(record.aside, record.asideIdentity);
        }
        // Recovery is durable at best effort; a crash before the names reach the disk finds the
        // same record again.
        (void)platform::SyncFolderOf(record.aside);
    }
    for (const JournalTemporary& temporary : record.temporaries) {
        if (HoldsRecordedItem(temporary.path, temporary.identity)) {
            settled = RemoveRecordedItem(temporary.path, temporary.identity) && settled;
            // Durable at best effort, as above.
            (void)platform::SyncFolderOf(temporary.path);
        }
    }
    return settled;
}

std::u16string MakeJobName() {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    std::array<std::uint8_t, 6> random{};
    if (!platform::FillSecureRandom(random.data(), random.size())) {
        return {};
    }
    std::u16string name(kJobPrefix);
    for (const std::uint8_t b : random) {
        name.push_back(kHex[b >> 4]);
        name.push_back(kHex[b & 0xF]);
    }
    return name;
}

} // namespace

std::u16string DataSubFolder(std::u16string_view name) {
    std::u16string path = platform::KestrumDataFolder();
    if (path.size() >= platform::kMaxPath) {
        return {};
    }
    // The check below tells whether the folder is there.
    (void)platform::CreateDirectory(path, 0700);
    if (AppendPath(path, name) != kAppendPathDone) {
        return {};
    }
    // The check below tells whether the folder is there.
    (void)platform::CreateDirectory(path, 0700);
    return platform::IsDirectory(path) ? path : std::u16string();
}

void RecoverInterruptedJobs() {
    const std::u16string work = DataSubFolder(u"Work");
    const std::u16string zip = DataSubFolder(u"Zip");
    if (work.empty() || zip.empty()) {
        return;
    }
    for (const std::u16string& name : JobNames(work)) {
        const std::u16string job = Joined(work, name);
        if (IsLiveHere(job)) {
            continue;
        }
        JournalRecord record;
        const bool journaled = ReadJournal(job, record);
        if (journaled && IsJournalOwnerRunning(record)) {
            continue;
        }
        if (journaled) {
            JournalRecord sweepable = SweepableRecord(record, job, Joined(zip, name));
            if (!TakeCurrentDevices(sweepable) || !Recover(sweepable)) {
                continue;
            }
        }
        // What cannot go now is swept again at the next start.
        (void)DeleteFolderTree(job);
        if (const std::u16string pair = Joined(zip, name); !pair.empty() && platform::FileExists(pair)) {
            (void)DeleteFolderTree(pair);
        }
    }
    // A Zip folder whose Work folder is gone belongs to a job that was ending.
    for (const std::u16string& name : JobNames(zip)) {
        if (!platform::FileExists(Joined(work, name))) {
            // What cannot go now is swept again at the next start.
            (void)DeleteFolderTree(Joined(zip, name));
        }
    }
}

bool AnotherJobRuns() {
    const std::u16string work = DataSubFolder(u"Work");
    for (const std::u16string& name : JobNames(work)) {
        JournalRecord record;
        if (ReadJournal(Joined(work, name), record) && IsJournalOwnerRunning(record)) {
            return true;
        }
    }
    return false;
}

JobFolders::~JobFolders() {
    if (!work_.empty()) {
        std::lock_guard lock(liveJobsMutex);
        liveJobs.erase(work_);
    }
    // What a failed step could not put right at once is tried once more; what still stays keeps the
    // job's folders and journal for the sweep.
    if (!Recover(journal_.record())) {
        return;
    }
    // Work first: a Zip folder without its Work folder is taken for the end of a job.
    for (const std::u16string* folder : {&work_, &zip_}) {
        if (!folder->empty()) {
            // A job folder that stays is swept by RecoverInterruptedJobs at the next start.
            (void)DeleteFolderTree(*folder);
        }
    }
}

bool JobFolders::Create(std::string_view kind) {
    RecoverInterruptedJobs();
    const std::u16string work = DataSubFolder(u"Work");
    const std::u16string zip = DataSubFolder(u"Zip");
    if (work.empty() || zip.empty()) {
        return false;
    }
    for (int attempt = 0; attempt < kNameTries && work_.empty(); ++attempt) {
        const std::u16string name = MakeJobName();
        const std::u16string workJob = Joined(work, name);
        const std::u16string zipJob = Joined(zip, name);
        if (name.empty() || workJob.empty() || zipJob.empty()) {
            return false;
        }
        const platform::FileResult made = platform::CreateDirectory(workJob, 0700);
        if (made == platform::FileResult::AlreadyExists) {
            continue;
        }
        if (made != platform::FileResult::Ok) {
            return false;
        }
        work_ = workJob;
        {
            std::lock_guard lock(liveJobsMutex);
            liveJobs.insert(work_);
        }
        if (!journal_.Begin(work_, kind) || platform::CreateDirectory(zipJob, 0700) != platform::FileResult::Ok) {
            return false;
        }
        zip_ = zipJob;
    }
    return !work_.empty() && !zip_.empty();
}

} // namespace kestrum::core
