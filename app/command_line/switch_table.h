// Switch tables of the command-line objects: names matched without regard to ASCII letter case, searched
// in table order.
#pragma once

#include <span>
#include <string_view>

namespace kestrum::app {

struct SwitchEntry {
    std::u16string_view name; // lower case, ASCII only
    int value;
};

// The tables hold ASCII only, so folding ASCII letters is all the case rule needs.
inline bool SwitchNameEquals(std::u16string_view text, std::u16string_view name) {
    if (text.size() != name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if ((c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c) != name[i]) {
            return false;
        }
    }
    return true;
}

// The first entry whose name matches; nullptr when none does.
inline const SwitchEntry* FindSwitch(std::span<const SwitchEntry> table, std::u16string_view text) {
    for (const auto& entry : table) {
        if (SwitchNameEquals(text, entry.name)) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace kestrum::app
