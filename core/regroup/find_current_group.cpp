/*
 * Looks for the first group in the table whose ID opens a locked item, for two callers that share
 * the search but judge its result differently. Both clear currentKey in the shared change job
 * state before searching, so a failed search never leaves the key of an earlier item behind.
 * FindCurrentGroup, the front end's check, also refuses links and treats a group whose date B has
 * passed as a failure. FindGroupForChange accepts that group and only records the date in
 * changeDateFlag.
 */
#include "core/regroup/find_current_group.h"

#include "core/format/locked_file.h"
#include "core/groups/group_dates.h"
#include "core/groups/group_table.h"
#include "core/regroup/change_group.h"
#include "core/regroup/change_job_state.h"

namespace kestrum::core {

namespace {

// The first used slot, in table order, whose ID opens the item: its key text into currentKey and
// its date B. 0, -12 or -11.
[[nodiscard]] int SearchOpeningGroup(CGroupConf& engine, const std::u16string& lockedPath, GroupDate& dateB) {
    ChangeJobState& state = TheChangeJobState();
    const std::size_t used = CountUsedSlots();
    if (used == 0) {
        return kChangeNoGroups;
    }
    const GroupTable& table = TheGroupTable();
    // Slots 0 to used-1 are tried, so the used slots are taken to be the first ones in the table.
    for (std::size_t i = 0; i < used; ++i) {
        KeyText key{};
        SetKeyText(key, GroupIdText(table[i]));
        const bool opens = TestKeyOnFile(engine.cipher, lockedPath, key.data()) == kTestKeyOnFileOpens;
        if (opens) {
            state.currentKey = key;
            dateB = table[i].dateB;
        }
        // The key is wiped on every pass, the opening one too: by then its copy is already in
        // currentKey, and only the local copy is erased.
        WipeKeyText(key);
        if (opens) {
            return kChangeDone;
        }
    }
    return kChangeNoGroupOpens;
}

} // namespace

int FindCurrentGroup(CGroupConf& engine, const std::u16string& lockedPath) {
    ChangeJobState& state = TheChangeJobState();
    WipeKeyText(state.currentKey);
    // Told before a new group is chosen: the change itself refuses the link too.
    if (IsLinkAtName(lockedPath)) {
        state.changeResult = kChangeItemIsLink;
        return kCurrentGroupNone;
    }
    GroupDate dateB;
    const int found = SearchOpeningGroup(engine, lockedPath, dateB);
    if (found != kChangeDone) {
        state.changeResult = found;
        return kCurrentGroupNone;
    }
    // The key stays in currentKey even when date B has passed; only the result code and the return
    // value say the item may not be used.
    state.changeDateFlag = IsDateNotPassed(dateB);
    if (state.changeDateFlag == 0) {
        state.changeResult = kChangeNoGroupOpens;
        return kCurrentGroupDateBPassed;
    }
    state.changeResult = kChangeDone;
    return kCurrentGroupFound;
}

int FindGroupForChange(CGroupConf& engine, const std::u16string& lockedPath) {
    ChangeJobState& state = TheChangeJobState();
    WipeKeyText(state.currentKey);
    GroupDate dateB;
    const int found = SearchOpeningGroup(engine, lockedPath, dateB);
    if (found == kChangeDone) {
        // On a failed search changeDateFlag keeps whatever value it had before.
        state.changeDateFlag = IsDateNotPassed(dateB);
    }
    return found;
}

} // namespace kestrum::core
