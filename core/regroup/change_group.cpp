/*
 * Runs one change of group on a new engine through the progress host. Afterwards it wipes the key
 * texts and shows the outcome. It also removes the ChGp work folder.
 */
#include "core/regroup/change_group.h"

#include "core/fs/delete_helpers.h"
#include "core/fs/path_append.h"
#include "core/regroup/change_engine.h"
#include "core/regroup/change_job_state.h"
#include "core/regroup/change_messages.h"
#include "core/regroup/change_worker.h"
#include "platform/folders.h"

namespace kestrum::core {

int ChangeGroupOfFile(EngineUi& ui, ProgressHost& host) {
    ChangeJobState& state = TheChangeJobState();
    // Until the worker says otherwise the change has not happened.
    state.changeResult = kChangeNotStarted;
    CGroupConf engine;
    const ProgressJob job = MakeChangeGroupProgressJob(engine);
    // If no worker thread starts, the result stays not-started. The chosen group's key text is
    // wiped here because the worker, which would otherwise wipe it, never ran.
    if (host.RunJob(job) == kProgressNoThread) {
        state.changeResult = kChangeNotStarted;
        WipeKeyText(state.newGroupId);
    }
    WipeKeyText(state.currentKey);
    ShowChangeGroupOutcome(ui, engine);
    return state.changeResult;
}

int DeleteChangeGroupFolder() {
    std::u16string folder = platform::KestrumDataFolder();
    if (AppendPath(folder, u"ChGp") != kAppendPathDone) {
        return kFolderTreeNotDeleted;
    }
    return DeleteFolderTree(folder);
}

} // namespace kestrum::core
