// Fuzz entry point: any bytes as the plain text of the ignore list. What is read back must survive
// being written and read again unchanged, or a saved list would lose or change entries.
#include <cstdint>
#include <string>
#include <vector>

#include "core/settings/ignore_list_text.h"
#include "core/settings/ignored_extension.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core::settings;
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::vector<std::u16string> extensions = DecodeIgnoreListText(bytes);
    if (DecodeIgnoreListText(EncodeIgnoreListText(extensions)) != extensions) {
        __builtin_trap();
    }
    // Any outcome is right for fuzzed input; only a crash is a finding.
    (void)IsIgnoredExtension(extensions, u"/home/user/report.TXT");
    return 0;
}
