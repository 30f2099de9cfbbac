#include "platform/ui_language.h"

#include "platform/locale_env.h"

#include <string>

namespace kestrum::platform {

int UiLanguageForLocale(std::string_view localeName) {
    return SplitLocaleName(localeName).language.starts_with("ja") ? kLanguageJapanese : kLanguageEnglish;
}

int UiLanguage() {
    // LANGUAGE is a priority list ("ja:en"); its first entry is the user's first choice.
    std::string language = FirstSetVariable({"LANGUAGE"});
    language = language.substr(0, language.find(':'));
    if (language.empty()) {
        language = FirstSetVariable({"LC_ALL", "LC_MESSAGES", "LANG"});
    }
    return UiLanguageForLocale(language);
}

} // namespace kestrum::platform
