// Validity dates of groups: date A is the last local day on which a group may lock, date B the last
// on which it may unlock; 0/0/0 is no limit. Every rule compares whole local calendar days, taken
// from the process clock, so a day of 23 or 25 hours counts as one day like any other.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/groups/group_record.h"

namespace kestrum::core {

[[nodiscard]] inline bool IsDateSet(const GroupDate& d) {
    return d.year != 0 || d.month != 0 || d.day != 0;
}

// Days since 1970-01-01 of the civil date. Fields out of range roll over as mktime rolls them
// (month 13 is January of the next year, day 0 the last day of the month before), so a damaged
// date still has one definite day.
[[nodiscard]] std::int64_t DayNumber(const GroupDate& d);

// Today by the local clock.
[[nodiscard]] GroupDate LocalToday();
// The local date `days` days from today.
[[nodiscard]] GroupDate LocalDateAfterDays(int days);

enum [[nodiscard]] CheckGroupDatesResult : int{
    kDatesValid = 0,   // neither date passed, or no such group
    kDateAPassed = -1, // only date A passed
    kDateBPassed = -2, // only date B passed
    kBothDatesPassed = -3,
};

// Judges the first group of the table with this ID.
[[nodiscard]] int CheckGroupDates(std::string_view groupId);

// 1 when the date is 0/0/0 or today or later, else 0.
[[nodiscard]] int IsDateNotPassed(const GroupDate& date);

// 1 when second is not earlier than first; an unset date counts as later than any date.
[[nodiscard]] int AreDatesInOrder(const GroupDate& first, const GroupDate& second);

// 1 when both are set and date is not later than limit, else 0.
[[nodiscard]] int IsDateWithinLimit(const GroupDate& limit, const GroupDate& date);

} // namespace kestrum::core
