#include "core/recovery/startup_sweep.h"

#include "core/engine/job_folder.h"
#include "core/groups/group_store.h"
#include "core/regroup/change_group.h"
#include "core/tempview/view_leftovers.h"

namespace kestrum::core {

void RunStartupSweep() {
    RecoverInterruptedJobs();
    // The temporaries hold only encrypted stores; one that stays is tried again at the next start.
    (void)RemoveStoreTemporaries();
    RescueLeftoverView();
    if (!AnotherJobRuns()) {
        // Each change drops its plain copy itself; a folder that stays is tried again next time.
        (void)DeleteChangeGroupFolder();
    }
}

} // namespace kestrum::core
