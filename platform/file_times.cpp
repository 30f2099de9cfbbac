/*
 * Converts between FileTime ticks of 100 ns counted from 1601, Unix seconds with nanoseconds, and
 * SystemTime calendar fields in UTC or local time, and reads and sets file times. Reading goes
 * from statx through TimesOfStatx and FileTimeFromUnix; setting goes from FileTime through
 * ToTimespec and UnixFromFileTime into utimensat or futimens. The UTC calendar conversions count
 * days from 1970 with DaysFromCivil and CivilFromDays and shift them by kDays1601To1970. The local
 * ones go through localtime_r and mktime.
 */
#include "platform/file_times.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file.h"
#include "platform/text.h"

namespace kestrum::platform {

namespace {

constexpr std::uint64_t kTicksPerMillisecond = 10000;
constexpr std::uint64_t kTicksPerDay = 86400 * kFileTimeTicksPerSecond;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDays1601To1970 = 134774;
// The largest moment a SYSTEMTIME can hold, as Windows limits it.
constexpr std::uint64_t kMaxSystemTimeTicks = 0x7FFFFFFFFFFFFFFF;

// Proleptic Gregorian calendar, days counted from 1970-01-01 (Howard Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March so that a leap day falls at its end; for example, 1970-01-01
    // gives 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

unsigned DaysInMonth(unsigned year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap rule: 1900 is not a leap year, 2000 is.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

bool FieldsValid(const SystemTime& t) {
    // Only years 1601 to 30827 are accepted; wDayOfWeek is not checked, and second 60 is refused.
    return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= DaysInMonth(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 &&
           t.wMilliseconds < 1000;
}

bool SameLocalFields(const std::tm& a, const std::tm& b) {
    // tm_isdst and the weekday are left out, because only the fields the caller gave must come
    // back.
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

FileTime FromStatx(const struct statx_timestamp& ts) {
    FileTime time;
    // A moment before 1601 cannot be told; it reads as the earliest one.
    (void)FileTimeFromUnix(ts.tv_sec, ts.tv_nsec, time);
    return time;
}

FileResult TimesFromStatx(int dirFd, const char* path, int flags, FileTimes& out) {
    struct statx stx {};
    // The birth time is requested but may be absent; TimesOfStatx checks stx_mask before using it.
    if (::statx(dirFd, path, flags | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
        return FileResultFromErrno(errno);
    }
    out = TimesOfStatx(stx);
    return FileResult::Ok;
}

// A zero time leaves the file's time as it is, as on the system these times come from.
struct timespec ToTimespec(FileTime time) {
    struct timespec ts {};
    if (time.ticks == 0) {
        // UTIME_OMIT in tv_nsec tells utimensat and futimens to skip this time.
        ts.tv_nsec = UTIME_OMIT;
        return ts;
    }
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    UnixFromFileTime(time, seconds, nanoseconds);
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>(nanoseconds);
    return ts;
}

} // namespace

FileTimes TimesOfStatx(const struct statx& stx) {
    FileTimes times;
    times.lastAccess = FromStatx(stx.stx_atime);
    times.lastWrite = FromStatx(stx.stx_mtime);
    // When the file system gives no birth time, creation reads as the last write.
    times.creation = (stx.stx_mask & STATX_BTIME) != 0 ? FromStatx(stx.stx_btime) : times.lastWrite;
    return times;
}

bool FileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds, FileTime& out) {
    // The upper bound keeps (seconds + epoch) times ticks per second, plus the sub-second part,
    // within 64 bits; the lower bound is 1601 itself.
    constexpr std::int64_t kMaxSeconds =
        static_cast<std::int64_t>(UINT64_MAX / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds - 1;
    if (seconds < -kFileTimeUnixEpochSeconds || seconds > kMaxSeconds || nanoseconds >= 1000000000) {
        return false;
    }
    out.ticks =
        static_cast<std::uint64_t>(seconds + kFileTimeUnixEpochSeconds) * kFileTimeTicksPerSecond + nanoseconds / 100;
    return true;
}

void UnixFromFileTime(FileTime time, std::int64_t& seconds, std::uint32_t& nanoseconds) {
    // Truncating inverse of FileTimeFromUnix; ticks 0 gives -kFileTimeUnixEpochSeconds seconds.
    seconds = static_cast<std::int64_t>(time.ticks / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds;
    nanoseconds = static_cast<std::uint32_t>(time.ticks % kFileTimeTicksPerSecond) * 100;
}

bool FileTimeToSystemTime(FileTime time, SystemTime& out) {
    if (time.ticks > kMaxSystemTimeTicks) {
        return false;
    }
    // Splits the ticks into whole days since 1601 and the ticks within the day. For example,
    // 134774 days gives CivilFromDays(0), which is 1970-01-01, and weekday (134774 + 1) % 7 = 4, a
    // Thursday when Sunday is 0.
    const auto days = static_cast<std::int64_t>(time.ticks / kTicksPerDay);
    const std::uint64_t inDay = time.ticks % kTicksPerDay;
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days - kDays1601To1970, year, month, day);
    const std::uint64_t ms = inDay / kTicksPerMillisecond;
    out.wYear = static_cast<std::uint16_t>(year);
    out.wMonth = static_cast<std::uint16_t>(month);
    out.wDay = static_cast<std::uint16_t>(day);
    out.wDayOfWeek = static_cast<std::uint16_t>((days + 1) % 7); // 1601-01-01 was a Monday
    out.wHour = static_cast<std::uint16_t>(ms / 3600000);
    out.wMinute = static_cast<std::uint16_t>(ms / 60000 % 60);
    out.wSecond = static_cast<std::uint16_t>(ms / 1000 % 60);
    out.wMilliseconds = static_cast<std::uint16_t>(ms % 1000);
    return true;
}

bool SystemTimeToFileTime(const SystemTime& time, FileTime& out) {
    if (!FieldsValid(time)) {
        return false;
    }
    // days is never negative here, because FieldsValid keeps the year at 1601 or later.
    const auto days = static_cast<std::uint64_t>(DaysFromCivil(time.wYear, time.wMonth, time.wDay) + kDays1601To1970);
    const std::uint64_t ms =
        ((time.wHour * 60ULL + time.wMinute) * 60ULL + time.wSecond) * 1000ULL + time.wMilliseconds;
    out.ticks = days * kTicksPerDay + ms * kTicksPerMillisecond;
    return true;
}

bool FileTimeToLocalSystemTime(FileTime utc, SystemTime& local) {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    UnixFromFileTime(utc, seconds, nanoseconds);
    // Local fields are found at whole seconds through localtime_r, and the milliseconds come from
    // the nanoseconds set aside.
    const auto when = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (::localtime_r(&when, &tm) == nullptr) {
        return false;
    }
    const long year = tm.tm_year + 1900L;
    // Same year range as FieldsValid accepts, so the result can be turned back.
    if (year < 1601 || year > 30827) {
        return false;
    }
    local.wYear = static_cast<std::uint16_t>(year);
    local.wMonth = static_cast<std::uint16_t>(tm.tm_mon + 1);
    local.wDayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
    local.wDay = static_cast<std::uint16_t>(tm.tm_mday);
    local.wHour = static_cast<std::uint16_t>(tm.tm_hour);
    local.wMinute = static_cast<std::uint16_t>(tm.tm_min);
    local.wSecond = static_cast<std::uint16_t>(tm.tm_sec);
    local.wMilliseconds = static_cast<std::uint16_t>(nanoseconds / 1000000);
    return true;
}

bool LocalSystemTimeToFileTime(const SystemTime& local, FileTime& utc) {
    if (!FieldsValid(local)) {
        return false;
    }
    std::tm wanted{};
    wanted.tm_year = local.wYear - 1900;
    wanted.tm_mon = local.wMonth - 1;
    wanted.tm_mday = local.wDay;
    wanted.tm_hour = local.wHour;
    wanted.tm_min = local.wMinute;
    wanted.tm_sec = local.wSecond;
    // Try the time as standard and as daylight time and keep the earliest reading that gives these
    // fields back, so the repeated hour always means the same moment.
    bool found = false;
    std::time_t best = 0;
    for (const int isDst : {0, 1}) {
        std::tm attempt = wanted;
        attempt.tm_isdst = isDst;
        // mktime may normalize fields, so a reading counts only if localtime_r gives the same
        // fields back.
        const std::time_t when = std::mktime(&attempt);
        std::tm back{};
        if (::localtime_r(&when, &back) != nullptr && SameLocalFields(back, wanted) && (!found || when < best)) {
            best = when;
            found = true;
        }
    }
    if (!found) {
        // A time skipped by the change to daylight saving: mktime moves it forward.
        std::tm attempt = wanted;
        attempt.tm_isdst = -1;
        errno = 0;
        best = std::mktime(&attempt);
        // -1 is both an error and the second before 1970, so errno, cleared above, tells the two
        // apart.
        if (best == static_cast<std::time_t>(-1) && errno != 0) {
            return false;
        }
    }
    // FileTimeFromUnix still refuses a moment before 1601; wMilliseconds below 1000 keeps
    // nanoseconds below one billion.
    return FileTimeFromUnix(best, local.wMilliseconds * 1000000U, utc);
}

FileResult ReadFileTimes(const std::u16string& path, FileTimes& out) {
    // Flags 0: a link is followed and its target's times are read.
    return TimesFromStatx(AT_FDCWD, ToUtf8(path).c_str(), 0, out);
}

FileResult ReadFileTimes(const File& file, FileTimes& out) {
    if (!file.IsOpen()) {
        return FileResult::Failed;
    }
    // AT_EMPTY_PATH with an empty path reads the open descriptor itself.
    return TimesFromStatx(file.Descriptor(), "", AT_EMPTY_PATH, out);
}

FileResult ApplyFileTimes(const std::u16string& path, const FileTimes& times) {
    // Access time comes first, then write time, the order utimensat takes; the creation time is
    // not set, and flags 0 follows a link.
    const struct timespec ts[2] = {ToTimespec(times.lastAccess), ToTimespec(times.lastWrite)};
    return ::utimensat(AT_FDCWD, ToUtf8(path).c_str(), ts, 0) == 0 ? FileResult::Ok : FileResultFromErrno(errno);
}

FileResult ApplyFileTimes(File& file, const FileTimes& times) {
    if (!file.IsOpen()) {
        return FileResult::Failed;
    }
    const struct timespec ts[2] = {ToTimespec(times.lastAccess), ToTimespec(times.lastWrite)};
    return ::futimens(file.Descriptor(), ts) == 0 ? FileResult::Ok : FileResultFromErrno(errno);
}

} // namespace kestrum::platform
