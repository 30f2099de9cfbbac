// A group's name as a member key or a bundle takes it: only a name that is a text of the thread code page.
#pragma once

#include <optional>
#include <string>

#include "core/groups/group_record.h"

namespace kestrum::app {

// The name in UTF-16; none when its bytes are no text of the thread code page.
std::optional<std::u16string> ConvertedGroupName(const core::GroupRecord& record);

} // namespace kestrum::app
