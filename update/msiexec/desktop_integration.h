// The desktop's side of an installation: the shared MIME and desktop-entry databases below the user's data
// folder, and the default application of each of the product's file types.
#pragma once

#include <string>
#include <vector>

#include "update/msiexec/package.h"

namespace kestrum::update {

// Runs update-mime-database and update-desktop-database on the user's folders. Every tool that is
// missing or fails is named in `problems`.
void RefreshDesktopDatabases(const std::u16string& dataHome, std::vector<std::u16string>& problems);

// After a removal: each database is made again from what is left in its folder. One whose sources are all
// gone, in a folder the installation made (`made`), is taken away instead, so that the folder can go too;
// what cannot be is named in `problems`, as a tool that fails.
void RefreshAfterRemoval(const std::u16string& dataHome, const std::vector<std::u16string>& made,
                         std::vector<std::u16string>& problems);

// Makes each entry the default application of its type (xdg-mime default).
void SetDefaultApplications(const std::vector<DefaultApplication>& defaults, std::vector<std::u16string>& problems);

// A desktop entry's text with each "@BINDIR@/<program>" replaced by the installed launcher, quoted as Exec
// needs it.
std::string ExpandDesktopEntry(std::string text, const std::u16string& binFolder);

// The full path of a program found through PATH; empty when none.
std::u16string FindOnPath(const std::u16string& name);

} // namespace kestrum::update
