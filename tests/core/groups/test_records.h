// Records and table contents for the group tests.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/groups/group_record.h"
#include "core/groups/group_table.h"

namespace kestrum::core::test {

// Copies all six bytes of "00001", its terminator included. idLength is set to the full field size
// whatever the ID's length, IDs longer than kGroupIdLength are cut, and the name is copied
// unbounded, so it must fit the name field.
inline GroupRecord MakeRecord(std::string_view id, std::string_view name = "name") {
    GroupRecord r;
    const char version[] = "00001";
    std::copy(std::begin(version), std::end(version), r.version.begin());
    r.authority = kAuthorityAdministrator;
    r.idLength = kGroupIdFieldSize;
    std::copy(id.begin(), id.begin() + static_cast<std::ptrdiff_t>(std::min(id.size(), kGroupIdLength)),
              r.groupId.begin());
    std::copy(name.begin(), name.end(), r.name.begin());
    return r;
}

// A distinct 42-character ID for slot i.
inline std::string IdFor(int i) {
    // For example, 7 gives "G7" padded with 'x' to kGroupIdLength. Because the pad is never a
    // digit, no two indices produce the same ID.
    std::string id = "G" + std::to_string(i);
    id.resize(kGroupIdLength, 'x');
    return id;
}

inline std::vector<std::string> TableIds() {
    std::vector<std::string> ids;
    // Reads only the first CountUsedSlots() slots, which is correct only while the used slots form
    // an unbroken run from slot 0.
    for (std::size_t i = 0; i < CountUsedSlots(); ++i) {
        ids.emplace_back(GroupIdText(TheGroupTable()[i]));
    }
    return ids;
}

} // namespace kestrum::core::test
