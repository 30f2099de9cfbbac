// A job's own sub-folders of the work folders Work and Zip: made private and empty for one lock,
// unlock, change of group or write-back, so that nothing stale and nothing the user picked inside
// Work can pass for the job's output, with the job's journal in its Work folder, and removed with
// everything in them when the job ends, however it ends. What a killed job left is recovered from
// its journal by the next job or the sweep at start-up.
#pragma once

#include <string>
#include <string_view>

#include "core/engine/job_journal.h"

namespace kestrum::core {

// <data folder>/<name>, made 0700 when missing; empty when it cannot be composed or made.
[[nodiscard]] std::u16string DataSubFolder(std::u16string_view name);

// Finishes or undoes what jobs of processes that no longer run left in flight (an old item under
// its hidden name comes back when its name is empty, else goes; partial new items go) and removes
// their job folders. Jobs of running processes are left alone.
void RecoverInterruptedJobs();

// True while a job of another running process has its folders.
bool AnotherJobRuns();

class JobFolders {
public:
    JobFolders() = default;
    ~JobFolders();
    JobFolders(const JobFolders&) = delete;
    JobFolders& operator=(const JobFolders&) = delete;

    // Recovers interrupted jobs, then makes Work/job-<random> and Zip/job-<random> (one random
    // part for both), both 0700, and starts the journal of a job of that kind. false when any of
    // it cannot be made.
    [[nodiscard]] bool Create(std::string_view kind = "job");

    const std::u16string& work() const { return work_; }
    const std::u16string& zip() const { return zip_; }
    JobJournal& journal() { return journal_; }

private:
    std::u16string work_;
    std::u16string zip_;
    JobJournal journal_;
};

} // namespace kestrum::core
