// The user's interface language as a Windows language id: Japanese or English.
#pragma once

#include <string_view>

namespace kestrum::platform {

inline constexpr int kLanguageJapanese = 1041;
inline constexpr int kLanguageEnglish = 1033;

// 1041 when the locale's language starts with "ja" (any letter case), else 1033.
int UiLanguageForLocale(std::string_view localeName);

// From the first set of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES, LANG, read at every call.
int UiLanguage();

} // namespace kestrum::platform
