/*
 * Non-template definitions of the streaming digest. DigestByLockRule rewinds the file, then hands
 * DigestFileBytes either the given length or the large-file threshold followed by one zero byte.
 * DigestFileBytes feeds 64 KiB reads into SHA-256 and finishes the digest.
 */
#include "core/format/file_digest.h"

#include <algorithm>
#include <array>

#include "core/cipher/sha256.h"
#include "core/format/format_constants.h"

namespace kestrum::core::detail {

bool DigestFileBytes(platform::File& file, std::uint64_t count, bool appendZeroByte, std::uint8_t* digest) {
    Sha256State state;
    std::array<std::uint8_t, 64 * 1024> buffer;
    while (count > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
        const std::size_t got = file.Read(buffer.data(), want);
        Sha256Update(state, buffer.data(), got);
        // The bytes of a short read are already hashed, but the digest is never finished or
        // written, and false is returned.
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

bool DigestByLockRule(platform::File& file, std::uint64_t length, bool large, std::uint8_t* digest) {
    if (!file.Seek(0, platform::SeekOrigin::Begin)) {
        return false;
    }
    return large ? DigestFileBytes(file, kLargeFileThreshold, true, digest)
                 : DigestFileBytes(file, length, false, digest);
}

} // namespace kestrum::core::detail
