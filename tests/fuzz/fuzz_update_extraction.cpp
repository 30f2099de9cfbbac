// Fuzz entry point for the update launcher's ExtractZipToFolder: the input is unpacked as an archive
// into a scratch folder that stands for the temporary folder, and nothing may appear, change or vanish
// outside it (its parent is the reader's base folder). The input lies in a scratch folder of its own.
#include <cstdint>

#include "tests/fuzz/tree_watch.h"
#include "update/updates/extract_zip_to_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::test::fuzz;
    return UnpackWatched(size, Target::kThereBefore, [&](const std::u16string& target) {
        const std::u16string archive = kestrum::test::FuzzScratch::Get().Write("launcher.zip", data, size);
        (void)kestrum::update::ExtractZipToFolder(archive, target);
    });
}
