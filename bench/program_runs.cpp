/*
 * Runs lock, unlock and change of group through the same entry points the programs use (LockItem,
 * UnlockItem, ChangeGroupOfFile) with the default lock and unlock modes. A ThreadHost runs each
 * job's work on a thread of its own and waits for it, and a SilentUi declines every question and
 * reports each message on stderr. AddBenchGroups puts both bench ids in the group table; the lock
 * and change runs name these ids, so it is called before them.
 */
#include "bench/program_runs.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/engine/lock_item.h"
#include "core/engine/unlock_item.h"
#include "core/groups/group_record.h"
#include "core/groups/group_table.h"
#include "core/regroup/change_group.h"
#include "core/regroup/change_job_state.h"
#include "core/settings/settings_values.h"

namespace kestrum::bench {

namespace {

using namespace kestrum::core;

// What the dialog host does but the 300 ms timer: the worker on its own thread, joined.
class ThreadHost : public ProgressHost, private ProgressStages {
public:
    int RunJob(const ProgressJob& job) override {
        try {
            // The lambda captures job and this by reference, which holds because join returns
            // before either goes out of scope.
            std::thread worker([&] { job.work(*this); });
            worker.join();
        } catch (const std::system_error&) {
            return kProgressNoThread;
        }
        return kProgressFinished;
    }

private:
    // Stage changes drive only the display, so they are dropped here.
    void EnterStage(int) override {}
};

// A run meant to succeed asks nothing; a message it shows is told on stderr.
class SilentUi : public EngineUi {
public:
    std::u16string Text(int) override { return {}; }
    // Messages are answered with IDOK after their id is printed, so the run goes on past them.
    int Message(int id, unsigned, int) override {
        std::fprintf(stderr, "message %d\n", id);
        return IDOK;
    }
    int MessageText(const std::u16string&, unsigned, int) override {
        std::fprintf(stderr, "message text\n");
        return IDOK;
    }
    // The overwrite, unlock-instead and member-password questions get IDCANCEL and the
    // mixed-action choice gets kMixedNothing, so every question is declined.
    int ConfirmOverwrite() override { return IDCANCEL; }
    void ShowConvertedNames(const std::u16string&, DialogRole) override {}
    int ConfirmUnlockInstead() override { return IDCANCEL; }
    void WarnIgnoredExtension(const std::u16string&, DialogRole) override {}
    int ChooseMixedAction(DialogRole) override { return kMixedNothing; }
    int ShowLockFileInfo(const std::u16string&, const std::u16string&, DialogRole) override { return IDOK; }
    int AskMemberPassword(int, PasswordBytes&) override { return IDCANCEL; }
};

// Builds an administrator record for the id. The version copy takes all six chars of "00001", its
// terminating zero included. The add's result is discarded, so a failed or repeated add does not
// stop the run.
void AddGroup(std::string_view id) {
    GroupRecord record;
    const char version[] = "00001";
    std::copy(std::begin(version), std::end(version), record.version.begin());
    record.authority = kAuthorityAdministrator;
    record.idLength = kGroupIdFieldSize;
    std::copy(id.begin(), id.end(), record.groupId.begin());
    (void)core::AddGroup(record, 0);
}

} // namespace

// Both ids have the same length, and idLength is always the full field size.
const char* const kFirstGroup = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
const char* const kSecondGroup = "fedcba9876543210ZYXWVUTSRQPONMLKJIHGFEDCBA";

void AddBenchGroups() {
    AddGroup(kFirstGroup);
    AddGroup(kSecondGroup);
}

int LockAsProgram(const std::u16string& source, const char* groupId) {
    SilentUi ui;
    ThreadHost host;
    return LockItem(ui, host, source, groupId, settings::LockMode());
}

int UnlockAsProgram(const std::u16string& locked) {
    SilentUi ui;
    ThreadHost host;
    CAesDec engine;
    return UnlockItem(ui, host, engine, locked, settings::UnlockMode());
}

// The path and group id go into the change job's state first, because ChangeGroupOfFile takes them
// from there.
int ChangeGroupAsProgram(const std::u16string& locked, const char* groupId) {
    SilentUi ui;
    ThreadHost host;
    SetChangeGroupPath(locked);
    SetChangeGroupId(groupId);
    return ChangeGroupOfFile(ui, host);
}

} // namespace kestrum::bench
