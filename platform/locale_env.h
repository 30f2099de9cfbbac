// POSIX locale names as the environment gives them, for the code-page and language choices.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kestrum::platform {

// The value of the first variable that is set and not empty; empty when none is.
std::string FirstSetVariable(std::initializer_list<const char*> names);

// "ja_JP.UTF-8@mod" as language "ja", territory "JP", modifier "mod"; language lower case, territory upper.
struct LocaleName {
    std::string language;
    std::string territory;
    std::string modifier;
};
LocaleName SplitLocaleName(std::string_view name);

} // namespace kestrum::platform
