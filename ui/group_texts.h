// How a group shows in the dialogs: its name and remark from the thread code page, and its dates in
// the picture of string 156 (or string 155 "No time-limit" for 0/0/0).
#pragma once

#include <QString>
#include <optional>

#include "core/groups/group_record.h"

namespace kestrum::ui {

// The name, at most 48 characters; none when its bytes are no text of the thread code page.
std::optional<QString> GroupNameString(const core::GroupRecord& record);
// The name as a list row or a static shows it: empty when it cannot be converted.
QString GroupNameOrEmpty(const core::GroupRecord& record);
// The remark, at most 128 characters (empty when it cannot be converted).
QString GroupRemarkOrEmpty(const core::GroupRecord& record);

// The date in the picture of string 156 ("yyyy/MM/dd"), the numbers as stored, so that a damaged
// date still reads as what it holds.
QString GroupDateText(const core::GroupDate& date);
// String 155 for 0/0/0, else GroupDateText.
QString GroupLimitText(const core::GroupDate& date);

} // namespace kestrum::ui
