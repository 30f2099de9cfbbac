#include "core/engine/find_group_for_file.h"

#include "core/engine/lock_job_state.h"
#include "core/format/locked_file.h"
#include "core/groups/group_dates.h"
#include "core/groups/group_table.h"

namespace kestrum::core {

int FindGroupForFile(CAesDec& engine) {
    LockJobState& state = TheLockJobState();
    const GroupTable& table = TheGroupTable();
    bool any = false;
    for (const GroupRecord& record : table) {
        if (!IsRecordInUse(record)) {
            break;
        }
        any = true;
        KeyText key{};
        SetKeyText(key, GroupIdText(record));
        const int opens = TestKeyOnFile(engine.cipher, state.unlockSource, key.data());
        if (opens == kTestKeyOnFileOpens) {
            state.unlockKey = key;
            WipeKeyText(key);
            state.unlockDateFlag = IsDateNotPassed(record.dateB);
            return kGroupFound;
        }
        WipeKeyText(key);
    }
    state.unlockResult = any ? kNoGroupOpensFile : kNoGroups;
    return kGroupNotFound;
}

} // namespace kestrum::core
