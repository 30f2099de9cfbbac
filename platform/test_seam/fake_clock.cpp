/*
 * A test clock that replaces the process clock while it lives and restores the previous one when
 * destroyed; ScopedTimeZone does the same for the TZ variable. Sleep does not wait: it moves the
 * fake time forward and records the duration for Sleeps. One mutex guards the time and the list of
 * sleeps, so threads may share the clock.
 */
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"

namespace kestrum::platform {

ScopedFakeClock::ScopedFakeClock(std::time_t start)
    : now_(std::chrono::system_clock::from_time_t(start)), previous_(ReplaceProcessClock(this)) {}

ScopedFakeClock::~ScopedFakeClock() {
    ReplaceProcessClock(previous_);
}

std::chrono::system_clock::time_point ScopedFakeClock::Now() {
    std::lock_guard lock(mutex_);
    return now_;
}

void ScopedFakeClock::Sleep(std::chrono::milliseconds duration) {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(duration);
    now_ += duration;
}

void ScopedFakeClock::Set(std::chrono::system_clock::time_point now) {
    std::lock_guard lock(mutex_);
    now_ = now;
}

void ScopedFakeClock::Advance(std::chrono::milliseconds duration) {
    std::lock_guard lock(mutex_);
    now_ += duration;
}

std::vector<std::chrono::milliseconds> ScopedFakeClock::Sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

ScopedTimeZone::ScopedTimeZone(const std::string& tz) {
    const char* previous = std::getenv("TZ");
    hadValue_ = previous != nullptr;
    // getenv's pointer may not survive the setenv below, so the value is copied first.
    previous_ = hadValue_ ? previous : "";
    ::setenv("TZ", tz.c_str(), 1);
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (hadValue_) {
        ::setenv("TZ", previous_.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

} // namespace kestrum::platform
