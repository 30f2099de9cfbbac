/*
 * Checks conversion between FileTime ticks and calendar fields, in UTC and in the local zone, and
 * the reading and applying of file times on disk. Ticks count 100-nanosecond units since
 * 1601-01-01 UTC. Fields builds a SystemTime from plain numbers. ScopedTimeZone sets the zone that
 * the local conversions use for the length of a test.
 */
#include "platform/file_times.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/file.h"
#include "tests/platform/files/files_fixture.h"

namespace kestrum::platform::test {
namespace {

// The day of the week defaults to 0, so the expected values give it wherever the conversion fills
// it in.
SystemTime Fields(int y, int mo, int d, int h, int mi, int s, int ms, int dow = 0) {
    SystemTime t;
    t.wYear = static_cast<std::uint16_t>(y);
    t.wMonth = static_cast<std::uint16_t>(mo);
    t.wDay = static_cast<std::uint16_t>(d);
    t.wHour = static_cast<std::uint16_t>(h);
    t.wMinute = static_cast<std::uint16_t>(mi);
    t.wSecond = static_cast<std::uint16_t>(s);
    t.wMilliseconds = static_cast<std::uint16_t>(ms);
    t.wDayOfWeek = static_cast<std::uint16_t>(dow);
    return t;
}

TEST(FileTimeUtc, ConvertsToAndFromCalendarFields) {
    struct Case {
        std::uint64_t ticks;
        SystemTime fields;
    };
    // 116444736000000000 is 11644473600 seconds, the span from 1601 to 1970, times 10^7 ticks per
    // second. 1601-01-01 was a Monday (1) and 1970-01-01 a Thursday (4).
    const Case cases[] = {
        {0, Fields(1601, 1, 1, 0, 0, 0, 0, 1)},
        {116444736000000000ULL, Fields(1970, 1, 1, 0, 0, 0, 0, 4)},
        // 2024-02-29 12:34:56.789 UTC, a Thursday
        {(1709210096ULL + 11644473600ULL) * 10000000ULL + 7890000ULL, Fields(2024, 2, 29, 12, 34, 56, 789, 4)},
        {(4102444799ULL + 11644473600ULL) * 10000000ULL, Fields(2099, 12, 31, 23, 59, 59, 0, 4)},
    };
    for (const auto& c : cases) {
        SystemTime fields;
        ASSERT_TRUE(FileTimeToSystemTime(FileTime{c.ticks}, fields));
        EXPECT_EQ(fields, c.fields) << c.ticks;
        FileTime back;
        ASSERT_TRUE(SystemTimeToFileTime(c.fields, back));
        EXPECT_EQ(back.ticks, c.ticks);
    }
    // Sub-millisecond ticks are dropped on the way to fields.
    SystemTime fields;
    // 9999 ticks is just under one millisecond of 10000 ticks, so it truncates to 0 ms.
    ASSERT_TRUE(FileTimeToSystemTime(FileTime{116444736000000000ULL + 9999}, fields));
    EXPECT_EQ(fields.wMilliseconds, 0);
}

TEST(FileTimeUtc, RefusesFieldsThatNameNoMoment) {
    // A year before 1601, 29 February in a non-leap year, month 13, 31 April, day 0, hour 24,
    // minute 60, second 60 and 1000 ms are each refused by both conversions.
    const SystemTime bad[] = {
        Fields(1600, 12, 31, 0, 0, 0, 0), Fields(2023, 2, 29, 0, 0, 0, 0), Fields(2024, 13, 1, 0, 0, 0, 0),
        Fields(2024, 4, 31, 0, 0, 0, 0),  Fields(2024, 1, 0, 0, 0, 0, 0),  Fields(2024, 1, 1, 24, 0, 0, 0),
        Fields(2024, 1, 1, 0, 60, 0, 0),  Fields(2024, 1, 1, 0, 0, 60, 0), Fields(2024, 1, 1, 0, 0, 0, 1000),
    };
    for (const auto& t : bad) {
        FileTime out;
        EXPECT_FALSE(SystemTimeToFileTime(t, out)) << t.wYear << "-" << t.wMonth << "-" << t.wDay;
        EXPECT_FALSE(LocalSystemTimeToFileTime(t, out));
    }
    SystemTime out;
    // A tick count with the top bit set is refused.
    EXPECT_FALSE(FileTimeToSystemTime(FileTime{0x8000000000000000ULL}, out));
}

TEST(FileTimeLocal, RoundTripsAroundDaylightSavingChanges) {
    struct Case {
        const char* tz;
        std::int64_t unixSeconds;
        SystemTime local;
    };
    // The 250000000 nanoseconds passed below show as 250 ms. Tokyo is UTC+9 all year, so
    // 1700000000, which is 2023-11-14 22:13:20 UTC, reads 07:13:20 the next day.
    const Case cases[] = {
        {"Asia/Tokyo", 1700000000, Fields(2023, 11, 15, 7, 13, 20, 250, 3)},
        {"Asia/Tokyo", 0, Fields(1970, 1, 1, 9, 0, 0, 250, 4)},
        // Berlin, 2024-03-31: 01:59:59 CET is followed by 03:00:00 CEST.
        {"Europe/Berlin", 1711846799, Fields(2024, 3, 31, 1, 59, 59, 250, 0)},
        {"Europe/Berlin", 1711846800, Fields(2024, 3, 31, 3, 0, 0, 250, 0)},
        {"Europe/Berlin", 1720000000, Fields(2024, 7, 3, 11, 46, 40, 250, 3)},
        // 2024-10-27 02:30 occurs twice; both directions use its first, daylight-saving occurrence.
        {"Europe/Berlin", 1729989000, Fields(2024, 10, 27, 2, 30, 0, 250, 0)},
    };
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.tz);
        FileTime utc;
        ASSERT_TRUE(FileTimeFromUnix(c.unixSeconds, 250000000, utc));
        SystemTime local;
        ASSERT_TRUE(FileTimeToLocalSystemTime(utc, local));
        EXPECT_EQ(local, c.local) << c.tz << " " << c.unixSeconds;
        FileTime back;
        ASSERT_TRUE(LocalSystemTimeToFileTime(c.local, back));
        // The round trip must give back exactly the ticks it started from.
        EXPECT_EQ(back, utc) << c.tz << " " << c.unixSeconds;
    }
}

TEST(FileTimeLocal, SkippedHourMovesForward) {
    ScopedTimeZone zone("Europe/Berlin");
    FileTime utc;
    // 02:30 on that day falls in the hour Berlin skips, so it is taken as 03:30 daylight-saving
    // time.
    ASSERT_TRUE(LocalSystemTimeToFileTime(Fields(2024, 3, 31, 2, 30, 0, 0), utc));
    SystemTime local;
    ASSERT_TRUE(FileTimeToLocalSystemTime(utc, local));
    EXPECT_EQ(local.wHour, 3);
    EXPECT_EQ(local.wMinute, 30);
}

using FileTimesTest = FilesTest;

TEST_F(FileTimesTest, ThreeDistinctTimesSurviveApplyAndReadInLocalForm) {
    ScopedTimeZone zone("Europe/Berlin");
    WriteText("f", "x");
    // As a locked file's header carries them: local calendar fields.
    const SystemTime creation = Fields(2023, 3, 26, 1, 30, 0, 0);
    const SystemTime lastWrite = Fields(2023, 3, 26, 3, 30, 0, 0);
    const SystemTime lastAccess = Fields(2023, 10, 29, 4, 15, 30, 0);
    FileTimes times;
    ASSERT_TRUE(LocalSystemTimeToFileTime(creation, times.creation));
    ASSERT_TRUE(LocalSystemTimeToFileTime(lastWrite, times.lastWrite));
    ASSERT_TRUE(LocalSystemTimeToFileTime(lastAccess, times.lastAccess));
    ASSERT_EQ(ApplyFileTimes(Path("f"), times), FileResult::Ok);
    FileTimes read;
    ASSERT_EQ(ReadFileTimes(Path("f"), read), FileResult::Ok);
    EXPECT_EQ(read.lastWrite, times.lastWrite);
    EXPECT_EQ(read.lastAccess, times.lastAccess);
    SystemTime writeBack;
    SystemTime accessBack;
    ASSERT_TRUE(FileTimeToLocalSystemTime(read.lastWrite, writeBack));
    ASSERT_TRUE(FileTimeToLocalSystemTime(read.lastAccess, accessBack));
    // The conversion fills in the real weekday, while the expected fields carry 0.
    writeBack.wDayOfWeek = accessBack.wDayOfWeek = 0;
    EXPECT_EQ(writeBack, lastWrite);
    EXPECT_EQ(accessBack, lastAccess);
    // The creation time is the birth time (or the last write where none is kept), never the one asked.
    EXPECT_NE(read.creation, times.creation);
}

TEST_F(FileTimesTest, OpenFileTimesAndZeroLeavesATimeAlone) {
    WriteText("f", "x");
    File file;
    ASSERT_EQ(file.Open(Path("f"), "r+b"), FileResult::Ok);
    FileTimes times;
    // 123456700 ns is a whole number of 100 ns ticks, so the write time round-trips exactly.
    ASSERT_TRUE(FileTimeFromUnix(1600000000, 123456700, times.lastWrite));
    ASSERT_TRUE(FileTimeFromUnix(1500000000, 0, times.lastAccess));
    ASSERT_EQ(ApplyFileTimes(file, times), FileResult::Ok);
    FileTimes onlyAccess;
    ASSERT_TRUE(FileTimeFromUnix(1400000000, 0, onlyAccess.lastAccess));
    // onlyAccess leaves lastWrite at zero, which keeps the earlier write time.
    ASSERT_EQ(ApplyFileTimes(file, onlyAccess), FileResult::Ok);
    FileTimes read;
    ASSERT_EQ(ReadFileTimes(file, read), FileResult::Ok);
    EXPECT_EQ(read.lastWrite, times.lastWrite);
    EXPECT_EQ(read.lastAccess, onlyAccess.lastAccess);
    EXPECT_EQ(ReadFileTimes(Path("absent"), read), FileResult::NotFound);
    EXPECT_EQ(ApplyFileTimes(Path("absent"), times), FileResult::NotFound);
}

} // namespace
} // namespace kestrum::platform::test
