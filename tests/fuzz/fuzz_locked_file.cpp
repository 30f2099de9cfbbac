// Fuzz entry point: the locked file. The input's first 328 bytes are taken as the plain header, its
// fields are chained into the stored form and must parse back unchanged; the rest is locked as a
// plain file with the header's times and attributes and must unlock to itself. Then the fuzzed
// header, with a sound tag, replaces the written one, and the probe, the header readers, the key
// test and a full unlock read the result, so that every field meets a real body behind the digest.
#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "core/format/lock_header.h"
#include "core/format/locked_file.h"
#include "platform/text.h"
#include "tests/core/format/fuzz_scratch.h"

namespace {

using namespace kestrum::core;

constexpr const char* kFuzzGroupId = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";

kestrum::platform::File OpenForReading(const std::u16string& path) {
    kestrum::platform::File file;
    // A failed open gives a closed file, whose reads the code under test must survive.
    (void)file.Open(path, "rb");
    return file;
}

std::string Content(const std::u16string& path) {
    std::ifstream in(kestrum::platform::ToUtf8(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ReadEveryWay(const std::u16string& locked, const std::u16string& output) {
    // Any outcome is right for fuzzed input; only a crash is a finding.
    (void)IsLockedFile(locked);
    HeaderTimes times;
    std::uint32_t attributes = 0;
    std::uint32_t largeFlag = 0;
    std::uint64_t plainSize = 0;
    (void)ReadLockHeader(times, attributes, largeFlag, plainSize, OpenForReading(locked));
    (void)ReadHeaderTimes(times, attributes, OpenForReading(locked));
    std::array<char, kLockExtensionBytes + 1> extension;
    (void)ReadHeaderExtension(extension, OpenForReading(locked));
    CipherContext context;
    (void)TestKeyOnFile(context, locked, kFuzzGroupId);
    (void)DecryptFile(context, locked, output, kFuzzGroupId, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, kLockHeaderBytes> plainHeader{};
    std::copy_n(data, std::min(size, plainHeader.size()), plainHeader.begin());
    LockHeader header = ParseLockHeader(plainHeader);
    StoredLockHeader stored = ChainLockHeader(header);
    UnchainLockHeader(stored);
    if (!std::equal(stored.begin(), stored.end(), plainHeader.begin())) {
        __builtin_trap();
    }

    const auto& scratch = kestrum::test::FuzzScratch::Get();
    const std::size_t headerBytes = std::min(size, plainHeader.size());
    const std::u16string plain = scratch.Write("input.txt", data + headerBytes, size - headerBytes);
    const std::u16string locked = scratch.PathOf("input.kvt");
    const std::u16string output = scratch.PathOf("output");
    CipherContext context;
    if (LockPlainFile(context, header.times, header.attributes, plain, locked, kFuzzGroupId) == kEncryptFileDone) {
        if (UnlockToPlainFile(context, locked, output, kFuzzGroupId, true) != kDecryptFileDone ||
            Content(output) != std::string(reinterpret_cast<const char*>(data) + headerBytes, size - headerBytes)) {
            __builtin_trap();
        }
        header.tag = {kLockTag[0], kLockTag[1], kLockTag[2], kLockTag[3]};
        header.version = std::min(header.version, kLockVersion);
        stored = ChainLockHeader(header);
        std::fstream(kestrum::platform::ToUtf8(locked), std::ios::binary | std::ios::in | std::ios::out)
            .write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
        ReadEveryWay(locked, scratch.PathOf("output2"));
    }
    // The raw input too, for the damaged layouts that a sound body never has.
    ReadEveryWay(scratch.Write("raw.kvt", data, size), output);
    scratch.Clear();
    return 0;
}
