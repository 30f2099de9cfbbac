// Matching an item against the ignore list, and the rule an entry of the list must keep.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrum::core::settings {

enum [[nodiscard]] IsIgnoredExtensionResult : int{
    kExtensionIgnored = 1, kExtensionNotIgnored = 0,
    kIgnoreListEmpty = -1, // also what an unreadable list gives, as it reads empty
};

// Each entry, with a '.' put in front unless it has one, is compared without regard to letter case
// with the extension of the item's name (from its last '.', dot included). The first equal entry
// wins; an empty entry never matches.
[[nodiscard]] int IsIgnoredExtension(const std::vector<std::u16string>& extensions, std::u16string_view itemPath);

// An entry may be stored: not empty, at most kMaxExtensionUnits units, no '/' or '\', no control
// character. A leading dot, inner dots and blanks are kept as typed.
[[nodiscard]] bool IsValidExtensionEntry(std::u16string_view entry);

// Two entries name the same extension when they are equal without regard to letter case.
[[nodiscard]] bool SameExtensionText(std::u16string_view a, std::u16string_view b);

} // namespace kestrum::core::settings
