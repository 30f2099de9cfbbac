/*
 * Reads locale settings from the environment and cuts a locale name into its parts, using ASCII
 * case mapping that does not depend on the current locale.
 */
#include "platform/locale_env.h"

#include <cstdlib>

namespace kestrum::platform {

namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string FirstSetVariable(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

LocaleName SplitLocaleName(std::string_view name) {
    LocaleName parts;
    // The modifier is cut off before the codeset, so a '.' inside the modifier cannot shorten the
    // name.
    const auto at = name.find('@');
    if (at != std::string_view::npos) {
        parts.modifier = name.substr(at + 1);
        name = name.substr(0, at);
    }
    // Example: "ja_JP.UTF-8@mod" is already "ja_JP.UTF-8" here and becomes "ja_JP"; a name without
    // '_' gives only a language.
    name = name.substr(0, name.find('.'));
    const auto underscore = name.find('_');
    for (char c : name.substr(0, underscore)) {
        parts.language += AsciiLower(c);
    }
    if (underscore != std::string_view::npos) {
        for (char c : name.substr(underscore + 1)) {
            parts.territory += AsciiUpper(c);
        }
    }
    return parts;
}

} // namespace kestrum::platform
