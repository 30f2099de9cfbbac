/*
 * Fills a GroupRecord field by field for a new group: a fixed version, administrator authority, a
 * freshly made ID converted to the thread code page, and the name and remark through
 * StoreGroupLabel.
 */
#include "app/edit_gid/new_group_record.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/groups/group_id.h"
#include "core/groups/group_table.h"
#include "platform/code_page.h"

namespace kestrum::app {

core::GroupRecord BuildNewGroupRecord(const QString& name, const QString& remark) {
    core::GroupRecord record;
    const std::string_view version = "00001";
    std::copy(version.begin(), version.end(), record.version.begin());
    record.authority = core::kAuthorityAdministrator;
    record.idLength = core::kGroupIdFieldSize;
    // One element beyond the made characters; only kGroupIdLength of them are converted.
    std::array<char16_t, core::kMadeGroupIdCharacters + 1> made{};
    core::MakeGroupId(made);
    std::string id;
    // The made id is in ASCII, which every code page holds.
    (void)platform::ToCodePage(platform::ThreadCodePage(), std::u16string_view(made.data(), core::kGroupIdLength), '?',
                               id, core::kGroupIdLength);
    std::copy(id.begin(), id.end(), record.groupId.begin());
    // The made ID is wiped from both buffers once it is in the record.
    made.fill(0);
    std::fill(id.begin(), id.end(), '\0');
    // Each text is cut to its field size in UTF-16 units before StoreGroupLabel stores it.
    core::StoreGroupLabel(record, name.left(core::kGroupNameFieldSize).toStdU16String(),
                          remark.left(core::kGroupRemarkFieldSize).toStdU16String());
    return record;
}

} // namespace kestrum::app
