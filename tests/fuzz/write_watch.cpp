// The entry point that libFuzzer and the replays call: the target's own entry, then, when scripts/fuzz-box
// runs the target on an overlay of the root, a look at what the input wrote outside the target's scratch
// folder. The box names the overlay's upper layer in KESTRUM_FUZZ_WATCH, in a /dev/shm of its own: anything
// in that layer, or in /dev/shm besides it and the scratch folders, fails the input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/fuzz/tree_watch.h"

extern "C" int KestrumFuzzTarget(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;
using kestrum::test::fuzz::Fail;
using kestrum::test::fuzz::List;

// The first path below the folder, as the root's path it stands for.
std::string FirstWritten(const fs::path& upper) {
    std::string path;
    for (fs::path folder = upper;;) {
        const auto names = List(folder);
        if (names.empty()) {
            return path.empty() ? "/" : path;
        }
        path += "/" + names.begin()->first;
        if (names.begin()->second != DT_DIR) {
            return path;
        }
        folder /= names.begin()->first;
    }
}

void CheckNothingWrittenOutside(const fs::path& upper) {
    if (!List(upper).empty()) {
        Fail("written outside the scratch folder: " + FirstWritten(upper));
    }
    for (const auto& [name, type] : List(upper.parent_path())) {
        if (name != upper.filename().string() && !name.starts_with("kestrum-fuzz-")) {
            Fail("written in " + upper.parent_path().string() + ": " + name);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int result = KestrumFuzzTarget(data, size);
    static const char* const watched = std::getenv("KESTRUM_FUZZ_WATCH");
    if (watched != nullptr) {
        CheckNothingWrittenOutside(watched);
    }
    return result;
}
