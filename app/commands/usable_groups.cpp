#include "app/commands/usable_groups.h"

#include "core/groups/group_dates.h"
#include "core/groups/group_table.h"

namespace kestrum::app {

namespace {

// The same test as the group choice's list, so that a count of one or more never opens an empty list.
// The dates of the first slot with this ID decide, as everywhere a group is looked up by its ID.
bool IsUsable(const core::GroupRecord& record) {
    return !core::GroupNameText(record).empty() &&
           core::CheckGroupDates(core::GroupIdText(record)) == core::kDatesValid;
}

// Calls visit(slot) for each usable slot in table order.
template <typename Visit> void ForEachUsableSlot(Visit visit) {
    const core::GroupTable& table = core::TheGroupTable();
    for (std::size_t slot = 0; slot < table.size() && core::IsRecordInUse(table[slot]); ++slot) {
        if (IsUsable(table[slot])) {
            visit(slot);
        }
    }
}

} // namespace

int CountUsableGroups() {
    int count = 0;
    ForEachUsableSlot([&count](std::size_t) { ++count; });
    return count;
}

std::size_t LastUsableGroupSlot() {
    std::size_t last = 0;
    ForEachUsableSlot([&last](std::size_t slot) { last = slot; });
    return last;
}

} // namespace kestrum::app
