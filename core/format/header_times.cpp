/*
 * Reads a source file's three times as local SystemTimes for a header, and writes a header's
 * last-write and last-access times back onto a file.
 */
#include "core/format/header_times.h"

#include <chrono>

#include "platform/clock.h"
#include "platform/file_attributes.h"

namespace kestrum::core::detail {
namespace {

constexpr int kOpenTries = 5;
constexpr std::chrono::milliseconds kOpenRetryWait{250};

} // namespace

bool ReadSourceTimes(const std::u16string& path, HeaderTimes& times) {
    const std::uint32_t attributes = platform::GetFileAttributes(path);
    // A folder, or a path with no attributes, fails before any open is tried.
    if (attributes == platform::kInvalidFileAttributes || (attributes & platform::kFileAttributeDirectory) != 0) {
        return false;
    }
    platform::File file;
    // Tries attempts 1 to 5 and sleeps 250 ms after every failure but the last, so a file someone
    // else holds is given up after about one second of waiting.
    for (int attempt = 1;; ++attempt) {
        if (file.Open(path, "rb", platform::FileShare::Exclusive) == platform::FileResult::Ok) {
            break;
        }
        if (attempt == kOpenTries) {
            return false;
        }
        platform::Sleep(kOpenRetryWait);
    }
    platform::FileTimes fileTimes;
    if (platform::ReadFileTimes(file, fileTimes) != platform::FileResult::Ok) {
        return false;
    }
    // The times are converted into a local copy, so `times` is left untouched unless all three
    // conversions succeed.
    HeaderTimes local;
    if (!platform::FileTimeToLocalSystemTime(fileTimes.creation, local.creation) ||
        !platform::FileTimeToLocalSystemTime(fileTimes.lastWrite, local.lastWrite) ||
        !platform::FileTimeToLocalSystemTime(fileTimes.lastAccess, local.lastAccess)) {
        return false;
    }
    times = local;
    return true;
}

bool ApplyHeaderTimes(const std::u16string& path, const HeaderTimes& times) {
    // The creation time cannot be set on this system, so it is not converted either.
    platform::FileTimes fileTimes;
    if (!platform::LocalSystemTimeToFileTime(times.lastWrite, fileTimes.lastWrite) ||
        !platform::LocalSystemTimeToFileTime(times.lastAccess, fileTimes.lastAccess)) {
        return false;
    }
    return platform::ApplyFileTimes(path, fileTimes) == platform::FileResult::Ok;
}

} // namespace kestrum::core::detail
