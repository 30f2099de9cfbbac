// Desktop entries of applications: finding a .desktop file by its id in the XDG data folders and
// turning its Exec line into the argument list that opens one file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::core {

// The applications folders in the order they are searched: $XDG_DATA_HOME/applications (or
// ~/.local/share/applications), then <dir>/applications for each of $XDG_DATA_DIRS (or
// /usr/local/share:/usr/share). Relative entries are skipped.
std::vector<std::string> ApplicationFolders();

// The .desktop file with this desktop-file id ("org.example.Viewer.desktop"), found directly in
// an applications folder or below it (a "-" of the id standing for a sub-folder), in the order of
// ApplicationFolders(). nullopt for an id that is not a plain .desktop name or is not found.
std::optional<std::string> FindDesktopFile(std::string_view desktopId, const std::vector<std::string>& folders);

// The keys of the [Desktop Entry] group that launching needs; localized keys are ignored.
struct DesktopEntry {
    std::string type;
    std::string exec;    // with the string escapes (\s \n \t \r \\) already undone
    bool hidden = false; // Hidden=true: the entry counts as deleted
};

// nullopt when the file cannot be read or has no [Desktop Entry] group.
std::optional<DesktopEntry> ReadDesktopEntry(const std::string& path);

// Splits the Exec value into arguments by the desktop-entry quoting rules and puts `file` in for
// %f, %F, %u and %U (%% is a percent sign; every other field code is dropped, and an argument
// that held nothing else goes with it). When the line has none of the four, the file is added as
// the last argument. Empty when the line is empty, its quoting is broken, or one of the four stands in an
// argument with quoted or escaped text (the file name could become code there, as in sh -c "view %f").
std::vector<std::string> ExpandExec(std::string_view exec, const std::string& file);

} // namespace kestrum::core
