/*
 * Parses the key-list order text item by item: ReadGidIndexItems cuts the text at commas and
 * LeadingNumber reads each item's number. The caller keeps only the values that are valid slots.
 */
#include "app/select_gid/gid_indexes.h"

#include <limits>

namespace kestrum::app {

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

long long LeadingNumber(std::u16string_view item) {
    std::size_t i = 0;
    while (i < item.size() && IsBlank(item[i])) {
        ++i;
    }
    bool negative = false;
    if (i < item.size() && (item[i] == u'+' || item[i] == u'-')) {
        negative = item[i] == u'-';
        ++i;
    }
    constexpr long long kLimit = std::numeric_limits<int>::max();
    long long value = 0;
    for (; i < item.size() && item[i] >= u'0' && item[i] <= u'9'; ++i) {
        value = value * 10 + (item[i] - u'0');
        // Once past INT_MAX the value stays at INT_MAX + 1, so a long run of digits cannot
        // overflow: 99999999999 gives 2147483648, and with '-' it gives -2147483648.
        if (value > kLimit) {
            value = kLimit + 1;
        }
    }
    return negative ? -value : value;
}

} // namespace

std::vector<long long> ReadGidIndexItems(std::u16string_view text) {
    std::vector<long long> items;
    std::size_t start = 0;
    for (std::size_t comma = text.find(u','); comma != std::u16string_view::npos; comma = text.find(u',', start)) {
        const std::u16string_view item = text.substr(start, comma - start);
        // Example: "3, 07,x,,5," gives 3, 7 and 0, then stops at the empty item, so 5 is never
        // read.
        if (item.empty()) {
            break;
        }
        items.push_back(LeadingNumber(item));
        start = comma + 1;
    }
    return items;
}

} // namespace kestrum::app
