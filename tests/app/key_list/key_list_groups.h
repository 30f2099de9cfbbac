// Groups put into the table for the key-list and key-management tests.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "core/groups/group_record.h"
#include "core/groups/group_table.h"

namespace kestrum::test {

struct TestGroup {
    TestGroup(std::string name, std::string remark = {}, core::GroupDate dateA = {}, core::GroupDate dateB = {},
              std::uint32_t authority = core::kAuthorityAdministrator)
        : name(std::move(name)), remark(std::move(remark)), dateA(dateA), dateB(dateB), authority(authority) {}

    std::string name;
    std::string remark;
    core::GroupDate dateA;
    core::GroupDate dateB;
    std::uint32_t authority;
};

// A record with a distinct 42-character ID made from `index`.
inline core::GroupRecord MakeTestRecord(const TestGroup& group, int index) {
    core::GroupRecord r;
    const std::string_view version = "00001";
    std::copy(version.begin(), version.end(), r.version.begin());
    r.authority = group.authority;
    r.idLength = core::kGroupIdFieldSize;
    std::string id = "T" + std::to_string(index);
    id.resize(core::kGroupIdLength, 'q');
    std::copy(id.begin(), id.end(), r.groupId.begin());
    r.dateA = group.dateA;
    r.dateB = group.dateB;
    std::copy(group.name.begin(), group.name.end(), r.name.begin());
    std::copy(group.remark.begin(), group.remark.end(), r.remark.begin());
    return r;
}

// The table holds exactly these groups, in this order.
inline void PutGroups(std::initializer_list<TestGroup> groups) {
    core::ClearGroupTable();
    int index = 0;
    for (const TestGroup& group : groups) {
        ASSERT_EQ(core::AddGroup(MakeTestRecord(group, index++), 0), core::kGroupAppended);
    }
}

} // namespace kestrum::test
