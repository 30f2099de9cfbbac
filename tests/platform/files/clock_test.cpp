/*
 * Tests the process clock: ScopedFakeClock takes the place of ProcessClock while it lives, records
 * sleeps and can be moved by hand, and ScopedTimeZone sets the TZ variable that the local-time
 * helpers read, putting back or removing it on exit.
 */
#include "platform/clock.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace kestrum::platform {
namespace {

using std::chrono::milliseconds;

TEST(Clock, FakeReplacesTheProcessClockWhileAlive) {
    Clock* system = &ProcessClock();
    {
        ScopedFakeClock fake(1711846799); // 2024-03-31 01:59:59 in Berlin, a second before summer time
        ScopedTimeZone zone("Europe/Berlin");
        EXPECT_EQ(&ProcessClock(), &fake);
        EXPECT_EQ(NowTime(), 1711846799);
        EXPECT_EQ(TimeZoneName(), "Europe/Berlin");
        EXPECT_EQ(UtcOffsetSeconds(NowTime()), 3600);
        Sleep(milliseconds(250));
        Sleep(milliseconds(750));
        EXPECT_EQ(fake.Sleeps(), (std::vector<milliseconds>{milliseconds(250), milliseconds(750)}));
        // The two sleeps add up to one second, which the fake adds to its time instead of waiting,
        // so local time skips the missing hour to 03:00:00 and the offset becomes 7200.
        const SystemTime local = LocalNow();
        EXPECT_EQ(local.wHour, 3);
        EXPECT_EQ(local.wMinute, 0);
        EXPECT_EQ(local.wSecond, 0);
        EXPECT_EQ(UtcOffsetSeconds(NowTime()), 7200);
        fake.Advance(milliseconds(1500));
        EXPECT_EQ(LocalNow().wMilliseconds, 500);
        fake.Set(std::time_t{0});
        // Time zero must give the file-time ticks of the Unix epoch, so NowFileTime is derived
        // from the fake's time.
        EXPECT_EQ(NowFileTime().ticks, 116444736000000000ULL);
    }
    EXPECT_EQ(&ProcessClock(), system);
}

TEST(Clock, TimeZoneScopeRestoresThePreviousValue) {
    ::setenv("TZ", "Asia/Tokyo", 1);
    {
        ScopedTimeZone zone("UTC");
        EXPECT_EQ(UtcOffsetSeconds(0), 0);
    }
    EXPECT_EQ(TimeZoneName(), "Asia/Tokyo");
    EXPECT_EQ(UtcOffsetSeconds(0), 9 * 3600);
    ::unsetenv("TZ");
    { ScopedTimeZone zone("Asia/Tokyo"); }
    // A scope opened while TZ was unset removes TZ again on exit rather than leaving its own value
    // behind.
    EXPECT_EQ(std::getenv("TZ"), nullptr);
}

} // namespace
} // namespace kestrum::platform
