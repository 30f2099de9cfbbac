// SHA-256 of a file's bytes streamed through a fixed buffer, so no digest needs memory in
// proportion to the file. Works on a platform::File or a platform::MemoryReader alike.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/cipher/sha256.h"
#include "core/format/format_constants.h"
#include "platform/file.h"

namespace kestrum::core::detail {

// Hashes exactly the next `count` bytes from the file's position, then one zero byte when asked.
// false when fewer bytes could be read.
template <typename Source>
[[nodiscard]] bool DigestFileBytes(Source& file, std::uint64_t count, bool appendZeroByte, std::uint8_t* digest) {
    Sha256State state;
    std::array<std::uint8_t, 64 * 1024> buffer;
    while (count > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
        const std::size_t got = file.Read(buffer.data(), want);
        Sha256Update(state, buffer.data(), got);
        if (got != want) {
            return false;
        }
        count -= got;
    }
    if (appendZeroByte) {
        const std::uint8_t zero = 0;
        Sha256Update(state, &zero, 1);
    }
    Sha256Final(state, digest);
    return true;
}

// The locked file's rule: from the start, the first `length` bytes, or with the large flag the first
// 1,000,000 bytes and one zero byte.
template <typename Source> bool DigestByLockRule(Source& file, std::uint64_t length, bool large, std::uint8_t* digest) {
    if (!file.Seek(0, platform::SeekOrigin::Begin)) {
        return false;
    }
    return large ? DigestFileBytes(file, kLargeFileThreshold, true, digest)
                 : DigestFileBytes(file, length, false, digest);
}

} // namespace kestrum::core::detail
