// File times as Windows keeps them (FILETIME ticks, SYSTEMTIME fields) and their conversions.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/file_result.h"

struct statx;

namespace kestrum::platform {

class File;

// 100-nanosecond ticks since 1601-01-01 00:00 UTC (a Windows FILETIME as one 64-bit number).
struct FileTime {
    std::uint64_t ticks = 0;
    friend bool operator==(const FileTime&, const FileTime&) = default;
    friend auto operator<=>(const FileTime&, const FileTime&) = default;
};

// Seconds from 1601 to 1970.
inline constexpr std::int64_t kFileTimeUnixEpochSeconds = 11644473600;
inline constexpr std::uint64_t kFileTimeTicksPerSecond = 10000000;

// false for a moment before 1601.
[[nodiscard]] bool FileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds, FileTime& out);
// Whole seconds, rounded down, and the nanoseconds of the moment.
void UnixFromFileTime(FileTime time, std::int64_t& seconds, std::uint32_t& nanoseconds);

// The eight 16-bit fields of a Windows SYSTEMTIME, in this order.
struct SystemTime {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;     // 1-12
    std::uint16_t wDayOfWeek = 0; // 0 = Sunday
    std::uint16_t wDay = 0;       // 1-31
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
    friend bool operator==(const SystemTime&, const SystemTime&) = default;
};

struct FileTimes {
    FileTime creation;
    FileTime lastAccess;
    FileTime lastWrite;
};

// Calendar fields of a moment in UTC; sub-millisecond ticks are dropped. false past year 30827.
[[nodiscard]] bool FileTimeToSystemTime(FileTime time, SystemTime& out);
// wDayOfWeek is ignored; false for fields that name no moment (month 13, February 30, year < 1601).
[[nodiscard]] bool SystemTimeToFileTime(const SystemTime& time, FileTime& out);

// UTC moment <-> local calendar fields, by the rules of TZ (localtime_r and mktime, so both ways use
// the rule in force at that moment, daylight saving included). A local time that occurs twice at the
// end of daylight saving means its earlier occurrence; one skipped at its start moves forward as
// mktime moves it.
[[nodiscard]] bool FileTimeToLocalSystemTime(FileTime utc, SystemTime& local);
[[nodiscard]] bool LocalSystemTimeToFileTime(const SystemTime& local, FileTime& utc);

// Creation is the birth time where the file system keeps one (statx), else the last write. Links are
// followed.
[[nodiscard]] FileResult ReadFileTimes(const std::u16string& path, FileTimes& out);
[[nodiscard]] FileResult ReadFileTimes(const File& file, FileTimes& out);

// The three times of a statx(2) answer that asked for STATX_BASIC_STATS | STATX_BTIME.
FileTimes TimesOfStatx(const struct statx& stx);

// Sets last access and last write; the creation time cannot be set here and is left alone without
// failing. A time of 0 leaves that time as it is. Links are followed, as opening the file would.
[[nodiscard]] FileResult ApplyFileTimes(const std::u16string& path, const FileTimes& times);
[[nodiscard]] FileResult ApplyFileTimes(File& file, const FileTimes& times);

} // namespace kestrum::platform
