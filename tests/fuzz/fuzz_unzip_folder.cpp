// Fuzz entry point for UnzipFolder: the input is unpacked as an archive, read from memory, into a
// scratch target, and nothing may appear, change or vanish outside that target. The code pages that
// decode the stored names come from a private hive in memory (see private_user.h).
#include <cstdint>
#include <span>

#include "core/archive/folder_archiver.h"
#include "tests/fuzz/tree_watch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::test::fuzz;
    return UnpackWatched(size, Target::kMadeByTheUnpacker, [&](const std::u16string& target) {
        kestrum::core::FolderArchiver archiver;
        (void)archiver.UnzipFolder(std::span<const std::uint8_t>(data, size), target);
    });
}
