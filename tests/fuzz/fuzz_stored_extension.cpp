// Fuzz entry point: any UTF-16 text as the extension a locked file's header stores. One that passes
// the check must make a plain name that stays beside the locked file.
#include <cstdint>
#include <string>

#include "core/engine/unlock_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrum::core;
    std::u16string extension;
    for (std::size_t at = 0; at + 1 < size; at += 2) {
        extension.push_back(static_cast<char16_t>(data[at] | (data[at + 1] << 8)));
    }
    if (IsSafeStoredExtension(extension)) {
        const std::u16string name = PlainNameFromBase(u"report", extension);
        if (name.find(u'/') != std::u16string::npos || name == u".." || name == u".") {
            __builtin_trap();
        }
    }
    return 0;
}
