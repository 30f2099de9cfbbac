// WriteDropList: the paths dropped on the window as a list for Kestrum (the drop target's form, prefix
// "KSW"). A path that cannot travel in a list of lines (a CR, LF or NUL in it) is left out, so that
// one odd name does not lose the whole drop.
#pragma once

#include <string>
#include <vector>

namespace kestrum::target {

enum WriteDropListResult : int {
    kDropListNotWritten = 0, // nothing is left behind
    kDropListWritten = 1,    // listPath names the list; empty when no path was left to write
};

int WriteDropList(const std::vector<std::u16string>& paths, std::u16string& listPath);

} // namespace kestrum::target
