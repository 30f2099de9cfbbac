/*
 * Every time query and sleep goes through one replaceable Clock. ProcessClock gives the installed
 * replacement when a pointer is set, and otherwise a function-local SystemClock backed by
 * std::chrono::system_clock and std::this_thread. NowTime, NowFileTime, LocalNow and Sleep all go
 * through ProcessClock. ReplaceProcessClock swaps the pointer atomically and returns the previous
 * one, so the caller can restore it later.
 */
#include "platform/clock.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace kestrum::platform {

namespace {

class SystemClock : public Clock {
public:
    std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }
    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

// A function-local static, so the pointer is already null before any caller reads it, whatever
// order static objects in other files are built in.
std::atomic<Clock*>& CurrentClock() {
    static std::atomic<Clock*> clock{nullptr};
    return clock;
}

void SplitTimePoint(std::chrono::system_clock::time_point when, std::int64_t& seconds, std::uint32_t& nanoseconds) {
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
    // floor rather than duration_cast, so a moment before 1970 keeps a non-negative remainder:
    // -1.5 s gives seconds -2 and nanoseconds 500000000.
    auto whole = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    seconds = whole.count();
    nanoseconds = static_cast<std::uint32_t>((sinceEpoch - whole).count());
}

} // namespace

Clock& ProcessClock() {
    static SystemClock system;
    Clock* replaced = CurrentClock().load();
    return replaced != nullptr ? *replaced : system;
}

std::time_t NowTime() {
    return std::chrono::system_clock::to_time_t(ProcessClock().Now());
}

FileTime NowFileTime() {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    SplitTimePoint(ProcessClock().Now(), seconds, nanoseconds);
    FileTime time;
    // A moment before 1601 reads as the earliest one.
    (void)FileTimeFromUnix(seconds, nanoseconds, time);
    return time;
}

SystemTime LocalNow() {
    SystemTime local;
    // Out of range the time stays zero, the earliest one shown.
    (void)FileTimeToLocalSystemTime(NowFileTime(), local);
    return local;
}

void Sleep(std::chrono::milliseconds duration) {
    ProcessClock().Sleep(duration);
}

std::string TimeZoneName() {
    const char* tz = std::getenv("TZ");
    return tz != nullptr ? tz : "";
}

long UtcOffsetSeconds(std::time_t when) {
    std::tm tm{};
    // localtime_r follows the TZ setting in effect; when it fails the offset is taken as 0.
    return ::localtime_r(&when, &tm) != nullptr ? tm.tm_gmtoff : 0;
}

Clock* ReplaceProcessClock(Clock* clock) {
    return CurrentClock().exchange(clock);
}

} // namespace kestrum::platform
