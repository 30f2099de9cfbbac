// The record of a group made here: an administrator group with a fresh random ID and no time limits.
#pragma once

#include <QString>

#include "core/groups/group_record.h"

namespace kestrum::app {

// Version "00001", authority 0xC0, ID length 43 with the first 42 characters of a new MakeGroupId in the
// ID (byte 42 zero), dates 0/0/0, name and remark in the thread code page (cut at a whole character so
// that each field ends with a zero byte), password flag 0.
core::GroupRecord BuildNewGroupRecord(const QString& name, const QString& remark);

} // namespace kestrum::app
