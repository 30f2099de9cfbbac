/*
 * Tries each group ID as a key against the locked item named by the shared lock job state. On
 * success it leaves the key and date flag in that state, and on failure the reason code.
 */
#include "core/engine/find_group_for_file.h"

#include "core/engine/lock_job_state.h"
#include "core/format/key_check.h"
#include "core/groups/group_dates.h"
#include "core/groups/group_table.h"

namespace kestrum::core {

int FindGroupForFile(CAesDec& engine) {
    LockJobState& state = TheLockJobState();
    const GroupTable& table = TheGroupTable();
    // The file is digested once; a file that cannot be read is opened by no key.
    KeyCheck check;
    const bool readable = ReadKeyCheck(state.unlockSource, check) == kKeyCheckRead;
    bool any = false;
    for (const GroupRecord& record : table) {
        // The first unused record ends the table; records after it are never tried.
        if (!IsRecordInUse(record)) {
            break;
        }
        any = true;
        // An unreadable file still counts the groups, so the result is -11 rather than -12.
        if (!readable) {
            continue;
        }
        KeyText key{};
        SetKeyText(key, GroupIdText(record));
        if (TestKeyOnCheck(engine.cipher, check, key.data()) == kKeyOpens) {
            state.unlockKey = key;
            // Only the state's copy survives; the local key is wiped on both outcomes.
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
