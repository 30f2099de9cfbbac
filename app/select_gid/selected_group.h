// The group chosen last time, kept across runs in the encrypted value Default `selGrp`: the group ID
// spread over 462 bytes (each character followed by ten '0') in a 512-byte blob under the built-in key.
#pragma once

#include <array>
#include <string_view>

#include "core/groups/group_record.h"

namespace kestrum::app {

using GroupIdBuffer = std::array<char, core::kGroupIdFieldSize>;

enum WriteSelectedGroupResult : int {
    kSelectedGroupNotWritten = 0, // the Default key could not be made or written
    kSelectedGroupWritten = 1,
};

// The ID up to its zero byte, at most 42 characters.
int WriteSelectedGroup(std::string_view groupId);

enum ReadSelectedGroupResult : int {
    kNoSelectedGroup = 0, // no Default key, no value, or a value that is not a selected-group blob
    kSelectedGroupRead = 1,
};

// The stored ID into `out`, zero-terminated; `out` is all zero on kNoSelectedGroup.
int ReadSelectedGroup(GroupIdBuffer& out);

} // namespace kestrum::app
