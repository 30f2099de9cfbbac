// Fuzz entry point for the installer's manifest reader: the input is the manifest.ini of a staging folder
// that holds one file of each place a manifest names (lib/, share/, autostart/), read as a package's
// manifest. Its time must grow with its length only.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/text.h"
#include "tests/core/format/fuzz_scratch.h"
#include "update/msiexec/package.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxInput = 1024 * 1024;

// In the process's scratch folder, which goes with everything in it when the process ends.
const fs::path& Staging() {
    static const fs::path folder = [] {
        const fs::path made = kestrum::platform::ToUtf8(kestrum::test::FuzzScratch::Get().PathOf("staging"));
        for (const char* file :
             {"lib/kestrum", "share/applications/kestrum-decrypt.desktop", "autostart/kestrum_target.desktop"}) {
            fs::create_directories((made / file).parent_path());
            std::ofstream(made / file) << "x";
        }
        return made;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    {
        std::ofstream out(Staging() / "manifest.ini", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    kestrum::update::PackageManifest manifest;
    (void)kestrum::update::ReadPackageManifest(kestrum::platform::FromUtf8(Staging().string()), manifest);
    return 0;
}
