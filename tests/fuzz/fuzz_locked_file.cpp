// Fuzz entry point: any bytes as a locked file, through the probe, the header readers, the key test
// and a full unlock with the key that made the corpus files.
#include <array>
#include <cstdint>

#include "core/format/lock_header.h"
#include "core/format/locked_file.h"
#include "tests/core/format/fuzz_scratch.h"

namespace {

constexpr const char* kFuzzGroupId = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";

kestrum::platform::File OpenForReading(const std::u16string& path) {
    kestrum::platform::File file;
    file.Open(path, "rb");
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    const auto& scratch = kestrum::test::FuzzScratch::Get();
    const std::u16string locked = scratch.Write("input.kvt", data, size);

    IsLockedFile(locked);
    HeaderTimes times;
    std::uint32_t attributes = 0;
    std::uint32_t largeFlag = 0;
    std::uint64_t plainSize = 0;
    ReadLockHeader(times, attributes, largeFlag, plainSize, OpenForReading(locked));
    ReadHeaderTimes(times, attributes, OpenForReading(locked));
    std::array<char, kLockExtensionBytes + 1> extension;
    ReadHeaderExtension(extension, OpenForReading(locked));

    CipherContext context;
    TestKeyOnFile(context, locked, kFuzzGroupId);
    DecryptFile(context, locked, scratch.PathOf("output"), kFuzzGroupId, true);
    scratch.Clear();
    return 0;
}
