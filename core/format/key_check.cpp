/*
 * Reads a locked file's check once and tests key texts against it. ReadKeyCheckFrom unchains the
 * header to learn the large flag, digests the file before R2 by the lock rule into `expected`, and
 * keeps the last 64 bytes as `tail`. TestKeyOnCheck decrypts the trailer held in `tail` under a
 * key derived from the text and compares the result with `expected`.
 */
#include "core/format/key_check.h"

#include <cstring>

#include "core/cipher/aes.h"
#include "core/cipher/key_text.h"
#include "core/format/file_digest.h"
#include "core/format/lock_header.h"
#include "core/format/wipe.h"
#include "platform/file.h"
#include "platform/memory_stream.h"

namespace kestrum::core {

namespace {

// The file's length must leave room for header, R1, D1, R2 and trailer: shorter, there is no trailer to test.
template <typename Source> [[nodiscard]] int ReadKeyCheckFrom(Source& file, KeyCheck& check) {
    const std::int64_t length = file.Size();
    if (length < static_cast<std::int64_t>(kLockedFileOverhead)) {
        return kKeyCheckReadFailed;
    }
    StoredLockHeader plain;
    if (!file.Seek(0, platform::SeekOrigin::Begin) || file.Read(plain.data(), plain.size()) != plain.size()) {
        return kKeyCheckReadFailed;
    }
    UnchainLockHeader(plain);
    const LockHeader header = ParseLockHeader(plain);
    // R2 and the trailer are 32 bytes each. For a 1000-byte file the digest covers bytes 0 to 935,
    // and the tail is bytes 936 to 999.
    const auto beforeR2 = static_cast<std::uint64_t>(length) - 2 * kRandomBlockBytes;
    if (!detail::DigestByLockRule(file, beforeR2, IsLargeFlagSet(header.largeFlag), check.expected.data())) {
        return kKeyCheckReadFailed;
    }
    if (!file.Seek(static_cast<std::int64_t>(beforeR2), platform::SeekOrigin::Begin) ||
        file.Read(check.tail.data(), check.tail.size()) != check.tail.size()) {
        return kKeyCheckReadFailed;
    }
    return kKeyCheckRead;
}

} // namespace

int ReadKeyCheck(const std::u16string& lockedPath, KeyCheck& check) {
    platform::File file;
    if (file.Open(lockedPath, "rb") != platform::FileResult::Ok) {
        return kKeyCheckNotOpened;
    }
    return ReadKeyCheckFrom(file, check);
}

int ReadKeyCheck(std::span<const std::uint8_t> locked, KeyCheck& check) {
    platform::MemoryReader reader(locked);
    return ReadKeyCheckFrom(reader, check);
}

int TestKeyOnCheck(CipherContext& context, const KeyCheck& check, const char* keyText) {
    std::uint8_t key[kAesKeyBytes] = {};
    detail::WipeOnExit wipeKey(key, sizeof key);
    KeyFromText(key, keyText);
    MakeDecryptKeySchedule(key, context.decryptSchedule);
    // CBC chaining starts from the first bytes of R2, which lie just before the trailer in `tail`.
    std::uint8_t chain[kAesBlockBytes];
    std::memcpy(chain, check.tail.data(), kAesBlockBytes);
    std::uint8_t decrypted[kDigestBytes];
    // Each pass decrypts one AES block of the 32-byte trailer and carries the chain on to the next
    // block.
    for (std::size_t at = 0; at < kDigestBytes; at += kAesBlockBytes) {
        if (DecryptBlockCbc(check.tail.data() + kRandomBlockBytes + at, decrypted + at, chain,
                            context.decryptSchedule) != kBlockDone) {
            return kKeyBlockRefused;
        }
    }
    // The key counts as opening the file only when all 32 decrypted bytes match the digest.
    return std::memcmp(decrypted, check.expected.data(), kDigestBytes) == 0 ? kKeyOpens : kKeyDoesNotOpen;
}

} // namespace kestrum::core
