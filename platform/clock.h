// The process clock: current time, local time zone and sleeping, replaceable by a fake in tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_times.h"

namespace kestrum::platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point Now() = 0;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// The clock in use: the system clock unless a ScopedFakeClock is alive.
Clock& ProcessClock();

std::time_t NowTime();
// The current moment in local calendar fields (milliseconds included).
SystemTime LocalNow();
// The current moment as file time.
FileTime NowFileTime();
void Sleep(std::chrono::milliseconds duration);

// The time zone that local times follow: the value of TZ, or "" for the system's own setting.
std::string TimeZoneName();
// Seconds east of UTC in force at `when`, daylight saving included.
long UtcOffsetSeconds(std::time_t when);

// Puts `clock` in place of the process clock (nullptr: the system clock) and gives the one it replaced.
Clock* ReplaceProcessClock(Clock* clock);

// The fakes below are defined in kestrum_platform_test_seam, which only tests link.

// Replaces the process clock while alive. Time stands still except through Set, Advance and Sleep;
// Sleep returns at once, records the duration and moves the time on by it.
class ScopedFakeClock : public Clock {
public:
    explicit ScopedFakeClock(std::time_t start = 0);
    ~ScopedFakeClock() override;
    ScopedFakeClock(const ScopedFakeClock&) = delete;
    ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;

    std::chrono::system_clock::time_point Now() override;
    void Sleep(std::chrono::milliseconds duration) override;

    void Set(std::chrono::system_clock::time_point now);
    void Set(std::time_t now) { Set(std::chrono::system_clock::from_time_t(now)); }
    void Advance(std::chrono::milliseconds duration);
    std::vector<std::chrono::milliseconds> Sleeps() const;

private:
    mutable std::mutex mutex_;
    std::chrono::system_clock::time_point now_;
    std::vector<std::chrono::milliseconds> sleeps_;
    Clock* previous_;
};

// Sets TZ (and tzset) while alive, restoring the previous value afterwards; for tests of local time.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& tz);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool hadValue_;
    std::string previous_;
};

} // namespace kestrum::platform
