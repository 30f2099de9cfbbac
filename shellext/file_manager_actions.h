// The per-user actions through which Dolphin (a service menu), Nemo (an action) and Nautilus (a script)
// offer the lock command: each runs kestrum-shellhost on the selected items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrum::shellext {

struct FileManagerAction {
    std::u16string path; // below the user's data folder
    std::string text;
    bool executable; // the file managers run user-local service menus and scripts only when executable
};

// The three actions for the host program at hostProgram; none when its path holds a control character
// (no action file could carry it).
std::vector<FileManagerAction> FileManagerActions(std::u16string_view hostProgram);

// Writes every action; false when one could not be written, with those written removed again.
bool InstallFileManagerActions(std::u16string_view hostProgram);

// Removes the action files (the script under its name in either language); links are removed, never
// followed.
void RemoveFileManagerActions();

} // namespace kestrum::shellext
