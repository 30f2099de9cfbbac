// The process-wide table of 1000 group slots, kept compact (the first unused slot ends it), and
// the operations that add, remove, relabel and clear groups.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/groups/group_record.h"

namespace kestrum::core {

inline constexpr std::size_t kGroupTableSlots = 1000;

using GroupTable = std::array<GroupRecord, kGroupTableSlots>;

// The one table of the process. Written on the UI thread only, while no engine worker runs.
[[nodiscard]] GroupTable& TheGroupTable();

// Used slots from slot 0 up to the first unused one.
[[nodiscard]] std::size_t CountUsedSlots();

// First used slot whose ID equals the given text (up to its zero byte, at most 43 bytes).
[[nodiscard]] std::optional<std::size_t> FindGroupSlot(std::string_view groupId);

enum [[nodiscard]] AddGroupResult : int{
    kTableFull = -14,
    kGroupAppended = 1,
};

// Appends the record; with relativeDates set and all six date words 9999 both dates become the
// local day 30 days from now. A full table is left unchanged (kTableFull).
[[nodiscard]] int AddGroup(const GroupRecord& record, std::uint32_t relativeDates);

// AddGroup without relative dates, after checking for a free slot.
[[nodiscard]] int TryAddGroup(const GroupRecord& record);

// Removes the first record with this ID; later records move down one slot.
void RemoveGroup(std::string_view groupId);

// Removes the record in this slot (nothing when it is not in use); later records move down one slot.
// A list that shows two groups of one ID removes the row the user chose.
void RemoveGroupAt(std::size_t slot);

enum [[nodiscard]] SetGroupLabelResult : int{
    kSlotUnused = 0,
    kLabelWritten = 1,
};

// Name and remark into the record in the thread code page; a text that does not fit its field (48 or
// 128 bytes) is cut at the last whole character that fits, so each field ends with a zero byte.
void StoreGroupLabel(GroupRecord& record, std::u16string_view name, std::u16string_view remark);

// StoreGroupLabel on a used slot of the table; a text left out keeps the bytes stored, which may be longer
// than a label dialog lets one type.
[[nodiscard]] int SetGroupLabel(std::size_t slot, std::optional<std::u16string_view> name,
                                std::optional<std::u16string_view> remark);

// Every byte of all slots becomes zero. Also the way tests start from an empty table.
void ClearGroupTable();

} // namespace kestrum::core
