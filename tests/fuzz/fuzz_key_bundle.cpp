// Fuzz entry point: any bytes as the plain image of a key bundle, loaded in place of the group table
// as the reader loads it once the bundle is unlocked. An image of a sound size is also locked under a
// backup password as the bundle writer locks it and read back whole, in memory, so that the records
// reach the table through the real locked file too. The code pages that name the recorded extension
// come from a private hive in memory (see private_user.h).
#include <cstdint>
#include <span>
#include <vector>

#include "core/format/lock_header.h"
#include "core/format/locked_file.h"
#include "core/keys/key_bundle.h"
#include "tests/fuzz/private_user.h"

namespace {

constexpr char kBackupPassword[] = "FuzzBackup0123456789";

void LockAndRead(std::span<const std::uint8_t> image) {
    using namespace kestrum::core;
    CipherContext context;
    std::vector<std::uint8_t> bundle;
    if (LockPlainBytes(context, HeaderTimes{}, 0, u"bundle.kestrumtmp", image, bundle, kBackupPassword) ==
            kEncryptFileDone &&
        ReadKeyBundle(bundle, kBackupPassword) != kKeyBundleLoaded) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    kestrum::test::UsePrivateUser();
    const std::span<const std::uint8_t> image(data, size);
    if (LoadKeyBundleImage(image) == kKeyBundleLoaded) {
        LockAndRead(image);
    }
    return 0;
}
