/*
 * Picks a built-in string by id from the Japanese or the English table.
 */
#include "shellext/extension_strings.h"

#include "platform/ui_language.h"
#include "shellext/extension_strings_data.h"

namespace kestrum::shellext {

std::u16string ExtensionString(int id, int language) {
    if (id < kStringExtensionName || id > kStringHelpText) {
        return {};
    }
    const auto& table = language == platform::kLanguageJapanese ? built_in::kJapanese : built_in::kEnglish;
    // Ids 100 to 102 index entries 0 to 2, so kStringMenuText (101) reads entry 1.
    return table[id - kStringExtensionName];
}

std::u16string ExtensionString(int id) {
    return ExtensionString(id, platform::UiLanguage());
}

} // namespace kestrum::shellext
