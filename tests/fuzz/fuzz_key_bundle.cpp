// Fuzz entry point: any bytes as the plain image of a key bundle, locked under a backup password as
// the bundle writer locks it and read back in place of the group table, so that the record reader
// behind the locked file's digest gets every mutation.
#include <cstdint>
#include <string>

#include "core/format/lock_header.h"
#include "core/format/locked_file.h"
#include "core/groups/group_table.h"
#include "core/keys/key_bundle.h"
#include "tests/core/format/fuzz_scratch.h"
#include "tests/support/fake_progress_host.h"

namespace {

constexpr char kBackupPassword[] = "FuzzBackup0123456789";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    const auto& scratch = kestrum::test::FuzzScratch::Get();
    scratch.UseAsUserFolders();
    const std::u16string plain = scratch.Write("bundle.kestrumtmp", data, size);
    const std::u16string bundle = scratch.PathOf("bundle.kgt");
    CipherContext context;
    if (LockPlainFile(context, HeaderTimes{}, 0, plain, bundle, kBackupPassword) == 0) {
        kestrum::test::FakeProgressHost host;
        ReadKeyBundle(host, bundle, kBackupPassword);
    }
    ClearGroupTable();
    scratch.Clear();
    return 0;
}
