// What the menu command does: the selection written into a list file and Kestrum started on it with the
// lock command. The list then belongs to Kestrum, which reads and deletes it.
#pragma once

#include <string>
#include <vector>

namespace kestrum::shellext {

enum WriteSelectionListResult : int {
    kSelectionNotWritten = 0, // nothing left behind
    kSelectionWritten = 1,    // listPath names the new list
};

// The selection as a PathListFile in the extension's form (quoted lines). Paths that would not come back as themselves
// (holding a CR, LF or NUL, or quoted at an end) are left out; a selection left empty writes nothing.
int WriteSelectionList(const std::vector<std::u16string>& selection, std::u16string& listPath);

// Kestrum's program in the folder of Default exePath; empty when the value is missing or empty.
std::u16string KestrumProgramPath();

// Writes the list and starts Kestrum with the lock command on it. True when Kestrum was started. Without
// a known Kestrum nothing is written; a start that fails deletes the list.
bool LaunchLockCommand(const std::vector<std::u16string>& selection);

} // namespace kestrum::shellext
