/*
 * Tests the group date rules against a fake clock and a fixed time zone, so each case pins the
 * local day being judged. The fixture installs the zone before it sets the clock, because
 * LocalMoment reads the wall-clock fields under whichever zone is active. IsDateNotPassed,
 * AreDatesInOrder and IsDateWithinLimit are checked across whole local days, including the 23- and
 * 25-hour Berlin days. CheckGroupDates is checked on the first of two records that share an ID.
 * AddGroup is checked on how it turns all-9999 dates into a date thirty days on.
 */
#include "core/groups/group_dates.h"

#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "core/groups/group_table.h"
#include "platform/clock.h"
#include "tests/core/groups/test_records.h"

namespace kestrum::core {
namespace {

// Central European rules without relying on tzdata: 2024-03-31 has 23 hours, 2024-10-27 has 25.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

// Converts local fields to a time_t under the zone active at the call, so the same arguments give
// different moments after the zone changes.
std::time_t LocalMoment(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // With -1, mktime itself decides whether summer time applies. A fixed 0 or 1 would put Berlin
    // moments near the changeovers an hour off.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// A moment given as a POSIX TZ rule plus local fields, so each case names the day it means in its
// own zone.
struct Now {
    const char* tz;
    int year, month, day, hour, minute;
};

class DateRulesTest : public ::testing::Test {
protected:
    // The zone must come first because LocalMoment converts under the current zone; reversed, a
    // case in a new zone would land an offset away. emplace ends the previous ScopedTimeZone
    // before it builds the new one.
    void At(const Now& now) {
        zone_.emplace(now.tz);
        clock_.Set(LocalMoment(now.year, now.month, now.day, now.hour, now.minute));
    }
    // Tests add groups to the shared table, so it is emptied before the next test.
    void TearDown() override { ClearGroupTable(); }

    platform::ScopedFakeClock clock_;
    // Optional so that each case can pick its zone after construction and replace the previous
    // one.
    std::optional<platform::ScopedTimeZone> zone_;
};

TEST_F(DateRulesTest, DateIsValidThroughItsWholeLocalDay) {
    struct Case {
        Now now;
        GroupDate date;
        int notPassed;
    };
    // The expected value is 1 while the local day is on or before the date, and 0 once a later day
    // has begun, whatever the hours between. An all-zero date counts as not passed. Per the case
    // comment, 9999/9999/9999 rolls over to a date far ahead.
    const Case cases[] = {
        {{"UTC0", 2024, 6, 15, 0, 0}, {2024, 6, 15}, 1},
        {{"UTC0", 2024, 6, 15, 23, 59}, {2024, 6, 15}, 1},
        {{"UTC0", 2024, 6, 16, 0, 0}, {2024, 6, 15}, 0},
        {{"UTC0", 2024, 6, 15, 12, 0}, {2024, 6, 14}, 0},
        {{"UTC0", 2024, 6, 15, 12, 0}, {2024, 6, 16}, 1},
        {{"UTC0", 2024, 6, 15, 12, 0}, {0, 0, 0}, 1},
        {{"UTC0", 2025, 1, 1, 0, 5}, {2024, 12, 31}, 0},
        // The day after a 23-hour day: the day before has passed although only 23 hours lie between.
        {{kBerlin, 2024, 4, 1, 0, 30}, {2024, 3, 31}, 0},
        {{kBerlin, 2024, 3, 31, 23, 30}, {2024, 3, 31}, 1},
        // Around a 25-hour day.
        {{kBerlin, 2024, 10, 28, 0, 30}, {2024, 10, 27}, 0},
        {{kBerlin, 2024, 10, 27, 23, 59}, {2024, 10, 27}, 1},
        {{kBerlin, 2024, 10, 27, 0, 30}, {2024, 10, 26}, 0},
        // Fields out of range roll over: 2024-13-01 is 2025-01-01.
        {{"UTC0", 2024, 12, 31, 12, 0}, {2024, 13, 1}, 1},
        {{"UTC0", 2025, 1, 2, 12, 0}, {2024, 13, 1}, 0},
        {{"UTC0", 2024, 6, 15, 12, 0}, {9999, 9999, 9999}, 1},
    };
    for (const auto& c : cases) {
        // Labels a failure with the case's moment, zone and date, since every case runs in one
        // loop.
        SCOPED_TRACE(std::to_string(c.now.month) + "/" + std::to_string(c.now.day) + " " + c.now.tz + " date " +
                     std::to_string(c.date.month) + "/" + std::to_string(c.date.day));
        At(c.now);
        EXPECT_EQ(IsDateNotPassed(c.date), c.notPassed);
    }
}

TEST_F(DateRulesTest, TodayFollowsTheLocalTimeZone) {
    // 2024-06-15 12:00 UTC is already the 16th at UTC+14 and still the 15th at UTC-12.
    zone_.emplace("UTC0");
    // The clock is set under UTC0, so the moment is 12:00 UTC. The nested zones below change only
    // how that one moment reads locally.
    clock_.Set(LocalMoment(2024, 6, 15, 12, 0));
    {
        // Each ScopedTimeZone is confined to its braces, so the two zones never overlap.
        platform::ScopedTimeZone east("<+14>-14");
        EXPECT_EQ(IsDateNotPassed({2024, 6, 15}), 0);
    }
    {
        platform::ScopedTimeZone west("<-12>12");
        EXPECT_EQ(IsDateNotPassed({2024, 6, 15}), 1);
    }
}

// Read from the expectations: AreDatesInOrder(a, b) is 1 when a falls on or before b or b is
// empty, and 0 when only a is empty. IsDateWithinLimit(a, b) is 1 when a is on or after b, and 0
// whenever either date is empty.
TEST_F(DateRulesTest, TwoDateRulesCompareWholeDays) {
    // Now is the day before the 23-hour day, so the compared days straddle the changeover.
    At({kBerlin, 2024, 3, 30, 12, 0});
    const GroupDate none{0, 0, 0};
    const GroupDate d{2024, 3, 31};
    const GroupDate next{2024, 4, 1};
    EXPECT_EQ(AreDatesInOrder(d, d), 1);
    EXPECT_EQ(AreDatesInOrder(d, next), 1);
    EXPECT_EQ(AreDatesInOrder(next, d), 0); // across the 23-hour day
    EXPECT_EQ(AreDatesInOrder(none, d), 0);
    EXPECT_EQ(AreDatesInOrder(d, none), 1);
    EXPECT_EQ(AreDatesInOrder(none, none), 1);
    EXPECT_EQ(IsDateWithinLimit(next, d), 1);
    EXPECT_EQ(IsDateWithinLimit(d, d), 1);
    EXPECT_EQ(IsDateWithinLimit(d, next), 0);
    EXPECT_EQ(IsDateWithinLimit(none, d), 0);
    EXPECT_EQ(IsDateWithinLimit(d, none), 0);
}

TEST_F(DateRulesTest, CheckGroupDatesJudgesTheFirstMatchingGroup) {
    At({"UTC0", 2024, 6, 15, 12, 0});
    const GroupDate past{2024, 6, 14};
    const GroupDate future{2024, 7, 1};
    struct Case {
        GroupDate a, b;
        int expected;
    };
    // Today is June 15: past is the 14th and future is July 1. {2024, 6, 15} is still valid
    // because its day has not ended.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, kDatesValid}, {past, future, kDateAPassed},         {future, past, kDateBPassed},
        {past, past, kBothDatesPassed},      {{2024, 6, 15}, future, kDatesValid},
    };
    for (const auto& c : cases) {
        // Cleared per case so that the table holds exactly these two records. The second record,
        // with both dates passed, must not affect the result.
        ClearGroupTable();
        GroupRecord first = test::MakeRecord("ID");
        first.dateA = c.a;
        first.dateB = c.b;
        GroupRecord second = test::MakeRecord("ID");
        second.dateA = past;
        second.dateB = past;
        ASSERT_EQ(TryAddGroup(first), kGroupAppended);
        ASSERT_EQ(TryAddGroup(second), kGroupAppended);
        EXPECT_EQ(CheckGroupDates("ID"), c.expected);
    }
    // An ID with no record gives kDatesValid, not an error.
    EXPECT_EQ(CheckGroupDates("unknown"), kDatesValid);
}

TEST_F(DateRulesTest, RelativeDatesBecomeThirtyDaysFromTheImportDay) {
    struct Case {
        Now now;
        GroupDate expected;
    };
    // Calendar days from the local import day: 2023-01-31 + 30 is 03-02 (28-day February),
    // 2024-01-31 + 30 is 03-01 (leap year), 23:59 on 03-20 in Berlin still counts from the 20th
    // and gives 04-19, and 12-15 + 30 crosses into 2025-01-14.
    const Case cases[] = {
        {{"UTC0", 2023, 1, 31, 10, 0}, {2023, 3, 2}},
        {{"UTC0", 2024, 1, 31, 10, 0}, {2024, 3, 1}},
        {{kBerlin, 2024, 3, 20, 23, 59}, {2024, 4, 19}},
        {{"UTC0", 2024, 12, 15, 0, 0}, {2025, 1, 14}},
    };
    for (const auto& c : cases) {
        ClearGroupTable();
        At(c.now);
        GroupRecord freeZiz = test::MakeRecord("F");
        freeZiz.authority = 0x20;
        freeZiz.dateA = freeZiz.dateB = {9999, 9999, 9999};
        // With 1 as the second argument, both all-9999 dates are rewritten to the expected day.
        ASSERT_EQ(AddGroup(freeZiz, 1), kGroupAppended);
        EXPECT_EQ(TheGroupTable()[0].dateA, c.expected);
        EXPECT_EQ(TheGroupTable()[0].dateB, c.expected);
        // Without the flag, or with only some words 9999, the dates stay as they came.
        ASSERT_EQ(AddGroup(freeZiz, 0), kGroupAppended);
        EXPECT_EQ(TheGroupTable()[1].dateA, (GroupDate{9999, 9999, 9999}));
        GroupRecord partly = freeZiz;
        partly.dateB = {2030, 1, 1};
        // Slots 1 and 2 show that AddGroup appends in call order.
        ASSERT_EQ(AddGroup(partly, 1), kGroupAppended);
        EXPECT_EQ(TheGroupTable()[2].dateA, (GroupDate{9999, 9999, 9999}));
    }
}

} // namespace
} // namespace kestrum::core
