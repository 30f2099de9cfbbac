// The handler's own texts (strings 100 to 102 of the string tables, built in), in the user's interface
// language, so that the library loads into any host without the Qt string tables.
#pragma once

#include <string>

namespace kestrum::shellext {

inline constexpr int kStringExtensionName = 100;
inline constexpr int kStringMenuText = 101;
inline constexpr int kStringHelpText = 102;

// The text in `language` (1041 Japanese, anything else English); empty for another number.
std::u16string ExtensionString(int id, int language);
// The text in the user's interface language.
std::u16string ExtensionString(int id);

} // namespace kestrum::shellext
