/*
 * Sorts a file into four verdicts (whole locked file, damaged, not locked, unreadable) without
 * trying any key. It opens the file, undoes the header chain over the bytes it could read and
 * compares the tag. Only then does it check the header length and the header fields, and test the
 * recorded plain size against the file's length.
 */
#include "core/format/locked_form.h"

#include <algorithm>
#include <array>
#include <span>

#include "core/format/format_constants.h"
#include "core/format/header_times.h"
#include "core/format/lock_header.h"
#include "core/format/locked_layout.h"
#include "platform/file.h"

namespace kestrum::core {

int CheckLockedForm(const std::u16string& path) {
    platform::File file;
    if (file.Open(path, "rb") != platform::FileResult::Ok) {
        return kLockedFormUnreadable;
    }
    const std::int64_t length = file.Size();
    std::array<std::uint8_t, kLockHeaderBytes> header{};
    const std::size_t got = file.Read(header.data(), header.size());
    // The size and read errors are checked together after the read. A short read alone is not an
    // error here.
    if (length < 0 || file.LastError() != platform::FileResult::Ok) {
        return kLockedFormUnreadable;
    }
    // The chain undoes from the front, so even a header cut short shows whose file it is.
    UnchainLockHeader(std::span<std::uint8_t>(header.data(), got));
    if (got < sizeof kLockTag || !std::equal(std::begin(kLockTag), std::end(kLockTag), header.begin())) {
        return kLockedFormNotLocked;
    }
    // A file that carries the tag but is shorter than a header counts as damaged, not as foreign.
    if (got < header.size()) {
        return kLockedFormDamaged;
    }
    if (IsLockedFile(path) != kIsLockedFileYes) {
        return kLockedFormNotLocked;
    }
    HeaderTimes times{};
    std::uint32_t attributes = 0;
    std::uint32_t largeFlag = 0;
    std::uint64_t plainSize = 0;
    // The file is moved into ReadLockHeader, so it is not touched again. Any header that cannot be
    // read reports as damaged.
    if (ReadLockHeader(times, attributes, largeFlag, plainSize, std::move(file)) != kReadLockHeaderDone) {
        return kLockedFormDamaged;
    }
    std::uint64_t blocks = 0;
    // blocks is only the out parameter the call needs. The verdict rests on the length and
    // plainSize alone.
    return detail::BodyFitsLayout(length, plainSize, blocks) ? kLockedFormWhole : kLockedFormDamaged;
}

} // namespace kestrum::core
