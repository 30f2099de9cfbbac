// Fuzz entry point: any bytes as the plain image of a key bundle, loaded in place of the group table
// as the reader loads it once the bundle is unlocked. An image of a sound size is also locked under a
// backup password as the bundle writer locks it and read back whole, so that the records reach the
// table through the real locked file too.
#include <cstdint>
#include <span>
#include <string>

#include "core/format/lock_header.h"
#include "core/format/locked_file.h"
#include "core/keys/key_bundle.h"
#include "tests/core/format/fuzz_scratch.h"
#include "tests/support/fake_progress_host.h"

namespace {

constexpr char kBackupPassword[] = "FuzzBackup0123456789";

void LockAndRead(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    const auto& scratch = kestrum::test::FuzzScratch::Get();
    scratch.UseAsUserFolders();
    const std::u16string plain = scratch.Write("bundle.kestrumtmp", data, size);
    const std::u16string bundle = scratch.PathOf("bundle.kgt");
    CipherContext context;
    if (LockPlainFile(context, HeaderTimes{}, 0, plain, bundle, kBackupPassword) == 0) {
        kestrum::test::FakeProgressHost host;
        if (ReadKeyBundle(host, bundle, kBackupPassword) != kKeyBundleLoaded) {
            __builtin_trap();
        }
    }
    scratch.Clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    if (LoadKeyBundleImage(std::span<const std::uint8_t>(data, size)) == kKeyBundleLoaded) {
        LockAndRead(data, size);
    }
    return 0;
}
