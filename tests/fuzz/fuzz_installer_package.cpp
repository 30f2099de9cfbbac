// Fuzz entry point for the installer's package reader (OpenPackage): the input is unpacked as a package
// into an empty staging folder in a scratch box and its manifest read; nothing may appear, change or
// vanish outside the staging folder. The input lies in a scratch folder of its own.
#include <cstdint>

#include "tests/fuzz/tree_watch.h"
#include "update/msiexec/package.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::test::fuzz;
    return UnpackWatched(size, Target::kThereBefore, [&](const std::u16string& staging) {
        const std::u16string package = kestrum::test::FuzzScratch::Get().Write("package.msi", data, size);
        kestrum::update::PackageManifest manifest;
        (void)kestrum::update::OpenPackage(package, staging, manifest);
    });
}
