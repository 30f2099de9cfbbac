/*
 * Holds the rules for ignore-list entries: whether an item's extension matches any entry, and
 * whether a typed entry may be stored at all. Matching adds a leading dot to each entry and
 * compares it with the item's extension using the registry's case folding.
 */
#include "core/settings/ignored_extension.h"

#include "core/settings/ignore_list_text.h"
#include "platform/path.h"
#include "platform/registry_names.h"

namespace kestrum::core::settings {

namespace {

[[nodiscard]] bool IsControl(char16_t unit) {
    // C0 controls below 0x20, plus DEL and the C1 range 0x7F to 0x9F.
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

} // namespace

bool SameExtensionText(std::u16string_view a, std::u16string_view b) {
    // The letter-case rule of the registry names, which is the one names are matched by everywhere.
    return a.size() == b.size() && platform::FoldRegistryName(a) == platform::FoldRegistryName(b);
}

int IsIgnoredExtension(const std::vector<std::u16string>& extensions, std::u16string_view itemPath) {
    if (extensions.empty()) {
        return kIgnoreListEmpty;
    }
    const std::u16string_view itemExtension = platform::FindExtension(itemPath);
    for (const std::u16string& entry : extensions) {
        if (entry.empty()) {
            continue;
        }
        // Either form matches: "txt" and ".txt" both become ".txt".
        const std::u16string dotted = entry.front() == u'.' ? entry : u"." + entry;
        if (SameExtensionText(dotted, itemExtension)) {
            return kExtensionIgnored;
        }
    }
    return kExtensionNotIgnored;
}

bool IsValidExtensionEntry(std::u16string_view entry) {
    // Empty entries are refused, as are entries longer than 254 units.
    if (entry.empty() || entry.size() > kMaxExtensionUnits) {
        return false;
    }
    for (char16_t unit : entry) {
        if (unit == u'/' || unit == u'\\' || IsControl(unit)) {
            return false;
        }
    }
    return true;
}

} // namespace kestrum::core::settings
