// A fresh user with one group, the fake progress host and engine UI, and file helpers, for the
// lock and unlock engine tests.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <utime.h>

#include "core/engine/lock_item.h"
#include "core/engine/lock_job_state.h"
#include "core/engine/unlock_engine.h"
#include "core/engine/unlock_item.h"
#include "core/groups/group_table.h"
#include "platform/fault_injection.h"
#include "platform/profile.h"
#include "tests/core/engine/test_files.h"
#include "tests/core/groups/test_records.h"
#include "tests/support/fake_engine_ui.h"
#include "tests/support/fake_progress_host.h"
#include "tests/support/fresh_user.h"

namespace kestrum::core::test {

namespace fs = std::filesystem;

inline const std::string kGroupId = IdFor(7);

inline void SetTimes(const fs::path& path, std::time_t access, std::time_t write) {
    const utimbuf times{access, write};
    ::utime(path.c_str(), &times);
}

struct Stamp {
    std::time_t access = 0;
    std::time_t write = 0;
    bool readOnly = false;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

inline Stamp StampOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return {st.st_atime, st.st_mtime, IsReadOnly(path)};
}

// Relative path -> content ("/" for a folder) of everything below root.
inline std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    if (!fs::exists(root)) {
        return tree;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        tree[name] = entry.is_directory() ? "/" : ReadFile(entry.path());
    }
    return tree;
}

// Runs the job, then makes every deletion fail: the item cannot be removed after the job.
class UndeletableAfterJob : public ProgressHost {
public:
    explicit UndeletableAfterJob(ProgressHost& inner) : inner_(inner) {}
    int RunJob(const ProgressJob& job) override {
        const int result = inner_.RunJob(job);
        platform::ArmFault(platform::FaultPoint::Delete, 0);
        return result;
    }

private:
    ProgressHost& inner_;
};

// Runs a job with a step hook that calls `onStep` once, at the first step of the chosen point at
// which `ready` holds (at the very first without one).
class HookedHost : public ProgressHost {
public:
    using Ready = std::function<bool(const ProgressJob&)>;
    HookedHost(platform::FaultPoint point, std::function<void(const ProgressJob&)> onStep, Ready ready = {})
        : point_(point), onStep_(std::move(onStep)), ready_(std::move(ready)) {}
    int RunJob(const ProgressJob& job) override {
        current_ = this;
        job_ = &job;
        platform::SetStepHook([](platform::FaultPoint point) {
            if (current_ != nullptr && point == current_->point_ && !current_->fired_ &&
                (!current_->ready_ || current_->ready_(*current_->job_))) {
                current_->fired_ = true;
                current_->onStep_(*current_->job_);
            }
        });
        const int result = inner_.RunJob(job);
        platform::SetStepHook(nullptr);
        current_ = nullptr;
        return result;
    }
    bool fired() const { return fired_; }

private:
    static inline HookedHost* current_ = nullptr;
    kestrum::test::FakeProgressHost inner_;
    platform::FaultPoint point_;
    std::function<void(const ProgressJob&)> onStep_;
    Ready ready_;
    const ProgressJob* job_ = nullptr;
    bool fired_ = false;
};

// Calls the action at every step of the file operations while it is set (the platform's step hook).
class StepAction {
public:
    explicit StepAction(std::function<void(platform::FaultPoint)> action) {
        action_ = std::move(action);
        platform::SetStepHook([](platform::FaultPoint point) { action_(point); });
    }
    ~StepAction() {
        platform::SetStepHook(nullptr);
        action_ = nullptr;
    }
    StepAction(const StepAction&) = delete;
    StepAction& operator=(const StepAction&) = delete;

private:
    static inline std::function<void(platform::FaultPoint)> action_;
};

class EngineTest : public kestrum::test::FreshUserTest {
protected:
    void SetUp() override {
        platform::DisarmAllFaults();
        ResetLockJobState();
        ClearGroupTable();
        ASSERT_EQ(AddGroup(MakeRecord(kGroupId), 0), kGroupAppended);
        docs = user.home() / "docs";
        fs::create_directories(docs);
    }

    void TearDown() override {
        platform::DisarmAllFaults();
        ClearGroupTable();
        ResetLockJobState();
    }

    fs::path data() const { return user.dataHome() / "Kestrum"; }

    // Nothing of any job is left in the work folders.
    bool WorkFoldersEmpty() const { return Names(data() / "Work").empty() && Names(data() / "Zip").empty(); }

    void SetSetting(std::u16string_view name, int value) {
        ASSERT_TRUE(platform::WriteProfileInt(u"Settings", name, value));
    }
    void SetSetting(std::u16string_view name, const fs::path& value) {
        ASSERT_TRUE(platform::WriteProfileString(u"Settings", name, U(value)));
    }

    int Lock(const fs::path& source, int mode = 1) { return LockItem(ui, host, U(source), kGroupId, mode); }
    int Unlock(const fs::path& locked, int mode = 1) { return UnlockItem(ui, host, appEngine, U(locked), mode); }

    // Locks a new file of that name and content beside itself (the source goes, as delPlain says
    // by default) and gives the locked file.
    fs::path LockedFile(const std::string& name, const std::string& content, const std::string& lockedName) {
        WriteFile(docs / name, content);
        EXPECT_EQ(Lock(docs / name), 0);
        return docs / lockedName;
    }

    kestrum::test::FakeEngineUi ui;
    kestrum::test::FakeProgressHost host;
    CAesDec appEngine;
    fs::path docs;
};

} // namespace kestrum::core::test
