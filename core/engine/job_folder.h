// A job's own sub-folders of the work folders Work and Zip: made private and empty for one lock or
// unlock, so that nothing stale and nothing the user picked inside Work can pass for the job's
// output, and removed with everything in them when the job ends, however it ends.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::core {

// <data folder>/<name>, made when missing; empty when it cannot be composed or made.
std::u16string DataSubFolder(std::u16string_view name);

class JobFolders {
public:
    JobFolders() = default;
    ~JobFolders();
    JobFolders(const JobFolders&) = delete;
    JobFolders& operator=(const JobFolders&) = delete;

    // Removes the sub-folders that earlier jobs left behind (only one job runs at a time, so any
    // found belongs to a job that ended without cleaning up), then makes Work/job-<random> and
    // Zip/job-<random>, both 0700. false when either cannot be made.
    bool Create();

    const std::u16string& work() const { return work_; }
    const std::u16string& zip() const { return zip_; }

private:
    std::u16string work_;
    std::u16string zip_;
};

} // namespace kestrum::core
