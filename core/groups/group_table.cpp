/*
 * Keeps the table compact: used records run from slot 0 and the first unused slot ends the run, so
 * counting, searching, appending and removing all work from CountUsedSlots. AddGroup writes at the
 * first unused slot. RemoveGroupAt shifts later records down, so no gap appears. The table lives
 * in secret pages that are allocated once and never given back.
 */
#include "core/groups/group_table.h"

#include <algorithm>

#include "core/groups/group_dates.h"
#include "platform/secret_memory.h"

namespace kestrum::core {

namespace {

// Cuts the ID at its first zero byte or at kGroupIdFieldSize bytes, whichever comes first; find
// gives npos when there is no zero byte, so min falls back to the field size. For example "AB\0C"
// gives "AB".
[[nodiscard]] std::string_view IdPrefix(std::string_view id) {
    const std::size_t end = std::min<std::size_t>(id.find('\0'), static_cast<std::size_t>(kGroupIdFieldSize));
    return id.substr(0, end);
}

// All six date words at 9999 mark dates to be filled in relative to today.
[[nodiscard]] bool HasRelativeDates(const GroupRecord& r) {
    const GroupDate relative{9999, 9999, 9999};
    return r.dateA == relative && r.dateB == relative;
}

} // namespace

GroupTable& TheGroupTable() {
    // Every group ID in clear: pages of their own, out of dumps and swap, kept until the process ends so that no
    // order of ending reaches a table already given back.
    static GroupTable& table = *new (platform::AllocateSecretPages(sizeof(GroupTable))) GroupTable{};
    return table;
}

std::size_t CountUsedSlots() {
    const GroupTable& table = TheGroupTable();
    std::size_t n = 0;
    // Stops at the first unused slot, so a used record after a gap would not be counted.
    while (n < table.size() && IsRecordInUse(table[n])) {
        ++n;
    }
    return n;
}

std::optional<std::size_t> FindGroupSlot(std::string_view groupId) {
    const std::string_view wanted = IdPrefix(groupId);
    const GroupTable& table = TheGroupTable();
    const std::size_t used = CountUsedSlots();
    for (std::size_t i = 0; i < used; ++i) {
        if (GroupIdText(table[i]) == wanted) {
            return i;
        }
    }
    return std::nullopt;
}

int AddGroup(const GroupRecord& record, std::uint32_t relativeDates) {
    const std::size_t slot = CountUsedSlots();
    // With all 1000 slots used, slot is 1000 and nothing is written.
    if (slot >= kGroupTableSlots) {
        return kTableFull;
    }
    GroupRecord added = record;
    // Both dates become the same day, 30 local days from now.
    if (relativeDates != 0 && HasRelativeDates(added)) {
        added.dateA = LocalDateAfterDays(30);
        added.dateB = added.dateA;
    }
    TheGroupTable()[slot] = added;
    return kGroupAppended;
}

int TryAddGroup(const GroupRecord& record) {
    if (CountUsedSlots() >= kGroupTableSlots) {
        return kTableFull;
    }
    return AddGroup(record, 0);
}

void RemoveGroup(std::string_view groupId) {
    if (const std::optional<std::size_t> found = FindGroupSlot(groupId)) {
        RemoveGroupAt(*found);
    }
}

void RemoveGroupAt(std::size_t slot) {
    const std::size_t used = CountUsedSlots();
    if (slot >= used) {
        return;
    }
    GroupTable& table = TheGroupTable();
    // Moves slots slot+1 through used-1 down by one.
    std::move(table.begin() + static_cast<std::ptrdiff_t>(slot) + 1, table.begin() + static_cast<std::ptrdiff_t>(used),
              table.begin() + static_cast<std::ptrdiff_t>(slot));
    // The shift leaves a second copy of the last record in slot used-1; clearing it keeps the run
    // unbroken. For example, with used=3 and slot=0, slots 1 and 2 move to 0 and 1, and slot 2 is
    // zeroed.
    table[used - 1] = GroupRecord{};
}

void ClearGroupTable() {
    TheGroupTable().fill(GroupRecord{});
}

} // namespace kestrum::core
