// The product's lines in the user's default-applications list ($XDG_CONFIG_HOME/mimeapps.list), which
// xdg-mime writes at installation, taken out again at removal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "update/msiexec/package.h"

namespace kestrum::update {

// The list's text without the lines "<type>=<entry>" (a closing ';' or not) of these defaults in its
// [Default Applications] sections; every other line stays as it is.
std::string WithoutDefaults(std::string_view text, const std::vector<DefaultApplication>& defaults);

// Whether the text holds nothing but section headers, notes and blank lines.
bool HoldsNoAssociation(std::string_view text);

// Takes the defaults out of the list in configHome. The list itself goes when the installation made it
// (`listWasMade`) and nothing else is left in it. What cannot be read or written is named in `problems`.
void RemoveDefaultApplications(const std::u16string& configHome, const std::vector<DefaultApplication>& defaults,
                               bool listWasMade, std::vector<std::u16string>& problems);

// $XDG_CONFIG_HOME/mimeapps.list, relative to configHome.
inline constexpr std::u16string_view kDefaultApplicationsList = u"mimeapps.list";

} // namespace kestrum::update
