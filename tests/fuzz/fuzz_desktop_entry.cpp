// Fuzz entry point: any bytes as the desktop entry of a default viewer, and as an Exec value,
// expanded for a file name with blanks and quotes.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/tempview/desktop_entry.h"
#include "platform/text.h"
#include "tests/core/format/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    const auto& scratch = kestrum::test::FuzzScratch::Get();
    const std::u16string path = scratch.Write("viewer.desktop", data, size);
    const std::string file = "/tmp/view copy/it's \"a\" file.txt";
    if (const auto entry = ReadDesktopEntry(kestrum::platform::ToUtf8(path))) {
        ExpandExec(entry->exec, file);
    }
    ExpandExec(std::string_view(reinterpret_cast<const char*>(data), size), file);
    return 0;
}
