#include "core/groups/group_table.h"

#include <string>

#include "platform/code_page.h"

namespace kestrum::core {

namespace {

// Whole characters only: a double-byte character that does not fit is left out with everything
// after it.
template <std::size_t N> void StoreText(std::array<char, N>& field, std::u16string_view text) {
    std::string bytes;
    // Characters that do not fit become '?', the stored form of such a label.
    (void)platform::ToCodePage(platform::ThreadCodePage(), text, '?', bytes, N - 1);
    field.fill('\0');
    std::copy(bytes.begin(), bytes.end(), field.begin());
}

} // namespace

void StoreGroupLabel(GroupRecord& record, std::u16string_view name, std::u16string_view remark) {
    StoreText(record.name, name);
    StoreText(record.remark, remark);
}

int SetGroupLabel(std::size_t slot, std::optional<std::u16string_view> name,
                  std::optional<std::u16string_view> remark) {
    if (slot >= kGroupTableSlots || !IsRecordInUse(TheGroupTable()[slot])) {
        return kSlotUnused;
    }
    GroupRecord& record = TheGroupTable()[slot];
    if (name) {
        StoreText(record.name, *name);
    }
    if (remark) {
        StoreText(record.remark, *remark);
    }
    return kLabelWritten;
}

} // namespace kestrum::core
