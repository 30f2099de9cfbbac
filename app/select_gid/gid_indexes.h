// Settings `gidIndexes`: the user's row order of the key list, written as items "<slot>," one after the
// other.
#pragma once

#include <string_view>
#include <vector>

namespace kestrum::app {

// The numbers of the items in text order. Only text that ends with a comma is an item (what follows the
// last comma is not); an empty item ends the list. An item's number is the decimal number at its start
// (blanks and a sign allowed before it, values beyond int clamped); an item without one counts as 0.
std::vector<long long> ReadGidIndexItems(std::u16string_view text);

} // namespace kestrum::app
