// The folders an installation makes on the way to its files, and their removal once nothing but what the
// installation left is in them.
#pragma once

#include <string>
#include <vector>

namespace kestrum::update {

// The folders on the way to each path (absolute) that do not exist yet, each once.
std::vector<std::u16string> MissingFolders(const std::vector<std::u16string>& paths);

// Removes each folder of the list that is empty, the deepest first; anything else stays.
void RemoveEmptyMadeFolders(const std::vector<std::u16string>& made);

} // namespace kestrum::update
