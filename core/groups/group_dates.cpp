/*
 * Converts civil dates to day counts and back with floor arithmetic, and compares group dates with
 * today's local date through those counts. DayNumber normalizes an out-of-range month before
 * converting it. TodayNumber reads the clock on each call. CheckGroupDates looks up the group's
 * slot and classifies its two dates.
 */
#include "core/groups/group_dates.h"

#include <optional>

#include "core/groups/group_table.h"
#include "platform/clock.h"

namespace kestrum::core {

namespace {

// Floor division, so that negative months and days roll back like positive ones roll on.
[[nodiscard]] std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // Example: FloorDiv(-1, 12) is 0 - 1 = -1, where plain division would give 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Howard Hinnant's days-from-civil for the proleptic Gregorian calendar, month 1..12.
[[nodiscard]] std::int64_t DaysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // January and February count as months of the year before, so the leap day falls at the end of
    // the shifted year.
    y -= m <= 2;
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

[[nodiscard]] GroupDate CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = yoe + era * 400 + (m <= 2);
    return GroupDate{static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(d)};
}

[[nodiscard]] std::int64_t TodayNumber() {
    return DayNumber(LocalToday());
}

} // namespace

std::int64_t DayNumber(const GroupDate& d) {
    // Month 13 gives months 12, then year + 1 and month 1. Month 0 gives months -1, then year - 1
    // and month 12.
    const std::int64_t months = static_cast<std::int64_t>(d.month) - 1;
    const std::int64_t year = d.year + FloorDiv(months, 12);
    const std::int64_t month = months - FloorDiv(months, 12) * 12 + 1;
    // The day is added to the first of the month, so day 32 of January becomes the first of
    // February.
    return DaysFromCivil(year, month, 1) + static_cast<std::int64_t>(d.day) - 1;
}

GroupDate LocalToday() {
    const platform::SystemTime now = platform::LocalNow();
    // Only the calendar fields are copied, and the time of day is dropped.
    return GroupDate{now.wYear, now.wMonth, now.wDay};
}

GroupDate LocalDateAfterDays(int days) {
    return CivilFromDays(TodayNumber() + days);
}

int IsDateNotPassed(const GroupDate& date) {
    if (!IsDateSet(date)) {
        return 1;
    }
    // Today itself counts as not passed.
    return DayNumber(date) >= TodayNumber() ? 1 : 0;
}

int AreDatesInOrder(const GroupDate& first, const GroupDate& second) {
    // This is checked before `first`, so two unset dates are in order, while an unset first with a
    // set second is not.
    if (!IsDateSet(second)) {
        return 1;
    }
    if (!IsDateSet(first)) {
        return 0;
    }
    return DayNumber(second) >= DayNumber(first) ? 1 : 0;
}

int IsDateWithinLimit(const GroupDate& limit, const GroupDate& date) {
    if (!IsDateSet(limit) || !IsDateSet(date)) {
        return 0;
    }
    return DayNumber(limit) >= DayNumber(date) ? 1 : 0;
}

int CheckGroupDates(std::string_view groupId) {
    const std::optional<std::size_t> slot = FindGroupSlot(groupId);
    if (!slot) {
        return kDatesValid;
    }
    const GroupRecord& record = TheGroupTable()[*slot];
    // An unset date never counts as passed, because IsDateNotPassed gives 1 for it.
    const bool aPassed = IsDateNotPassed(record.dateA) == 0;
    const bool bPassed = IsDateNotPassed(record.dateB) == 0;
    if (aPassed) {
        return bPassed ? kBothDatesPassed : kDateAPassed;
    }
    return bPassed ? kDateBPassed : kDatesValid;
}

} // namespace kestrum::core
