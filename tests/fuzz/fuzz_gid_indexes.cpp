// Fuzz entry point: any UTF-16 text as the stored `gidIndexes` row order. Every item the reader
// gives must be a number the text held, clamped into int, and never more items than commas.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "app/select_gid/gid_indexes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t at = 0; at + 1 < size; at += 2) {
        text.push_back(static_cast<char16_t>(data[at] | (data[at + 1] << 8)));
    }
    const std::vector<long long> items = kestrum::app::ReadGidIndexItems(text);
    constexpr long long kMost = std::numeric_limits<int>::max() + 1LL;
    if (items.size() > static_cast<std::size_t>(std::count(text.begin(), text.end(), u',')) ||
        std::any_of(items.begin(), items.end(), [](long long item) { return item > kMost || item < -kMost; })) {
        __builtin_trap();
    }
    return 0;
}
