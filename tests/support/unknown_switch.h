// Switch-shaped tokens that name no switch on any machine. A token "/name" that names no switch is a
// path when the root holds an item of that name, so these names are longer than a file name may be.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::test {

inline constexpr std::size_t kLongestFileName = 255;

// "/" + stem, filled with '-' to one unit more than the longest file name.
inline std::u16string UnknownSwitchToken(std::u16string_view stem) {
    std::u16string token = u"/" + std::u16string(stem);
    token.resize(kLongestFileName + 2, u'-');
    return token;
}

} // namespace kestrum::test
