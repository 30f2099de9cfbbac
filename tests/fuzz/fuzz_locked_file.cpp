// Fuzz entry point: the locked file, held in memory. The input's first 328 bytes are taken as the
// plain header, its fields are chained into the stored form and must parse back unchanged; the rest
// is locked as a plain file with the header's times and attributes and must unlock to itself. Then
// the fuzzed header, with a sound tag, replaces the written one, and the probe, the header readers,
// the times a kept output would get, the key test and a full unlock read the result, so that every
// field meets a real body behind the digest. The code pages that name the recorded extension come
// from a private hive in memory (see private_user.h).
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/format/key_check.h"
#include "core/format/lock_header.h"
#include "core/format/locked_file.h"
#include "platform/file_times.h"
#include "tests/fuzz/private_user.h"

namespace {

using namespace kestrum::core;

constexpr const char* kFuzzGroupId = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";

void ReadEveryWay(std::span<const std::uint8_t> locked) {
    // Any outcome is right for fuzzed input; only a crash is a finding.
    (void)IsLockedFile(locked);
    HeaderTimes times;
    std::uint32_t attributes = 0;
    std::uint32_t largeFlag = 0;
    std::uint64_t plainSize = 0;
    (void)ReadLockHeader(times, attributes, largeFlag, plainSize, locked);
    if (ReadHeaderTimes(times, attributes, locked) == kReadHeaderTimesDone) {
        kestrum::platform::FileTime converted;
        (void)kestrum::platform::LocalSystemTimeToFileTime(times.lastWrite, converted);
        (void)kestrum::platform::LocalSystemTimeToFileTime(times.lastAccess, converted);
    }
    std::array<char, kLockExtensionBytes + 1> extension;
    (void)ReadHeaderExtension(extension, locked);
    CipherContext context;
    KeyCheck check;
    if (ReadKeyCheck(locked, check) == kKeyCheckRead) {
        (void)TestKeyOnCheck(context, check, kFuzzGroupId);
    }
    std::vector<std::uint8_t> plain;
    (void)DecryptBytes(context, locked, plain, kFuzzGroupId);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kestrum::test::UsePrivateUser();
    std::array<std::uint8_t, kLockHeaderBytes> plainHeader{};
    std::copy_n(data, std::min(size, plainHeader.size()), plainHeader.begin());
    LockHeader header = ParseLockHeader(plainHeader);
    StoredLockHeader stored = ChainLockHeader(header);
    UnchainLockHeader(stored);
    if (!std::equal(stored.begin(), stored.end(), plainHeader.begin())) {
        __builtin_trap();
    }

    const std::size_t headerBytes = std::min(size, plainHeader.size());
    const std::span<const std::uint8_t> body(data + headerBytes, size - headerBytes);
    CipherContext context;
    std::vector<std::uint8_t> locked;
    if (LockPlainBytes(context, header.times, header.attributes, u"input.txt", body, locked, kFuzzGroupId) ==
        kEncryptFileDone) {
        std::vector<std::uint8_t> unlocked;
        if (UnlockToPlainBytes(context, locked, unlocked, kFuzzGroupId) != kDecryptFileDone ||
            !std::equal(unlocked.begin(), unlocked.end(), body.begin(), body.end())) {
            __builtin_trap();
        }
        header.tag = {kLockTag[0], kLockTag[1], kLockTag[2], kLockTag[3]};
        header.version = std::min(header.version, kLockVersion);
        stored = ChainLockHeader(header);
        std::copy(stored.begin(), stored.end(), locked.begin());
        ReadEveryWay(locked);
    }
    // The raw input too, for the damaged layouts that a sound body never has.
    ReadEveryWay(std::span<const std::uint8_t>(data, size));
    return 0;
}
