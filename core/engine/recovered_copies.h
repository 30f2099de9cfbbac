// The private folder Recovered in the data folder: plain copies that could not be written back
// (edited copies of a temporary view) are moved there instead of being deleted, and the next start
// tells the user where they are.
#pragma once

#include <string>
#include <vector>

namespace kestrum::core {

// <data folder>/Recovered, made 0700 when missing; empty when it cannot be.
[[nodiscard]] std::u16string RecoveredFolder();

// Moves the file into Recovered under a name of its own (its name, preceded by the time when a
// copy of that name is there already) and notes it for the next announcement; the new path, or
// empty when it could not be moved (the file is then where it was).
[[nodiscard]] std::u16string KeepRecoveredCopy(const std::u16string& file);

// The copies kept since the last call, and forgets them.
[[nodiscard]] std::vector<std::u16string> TakeUnannouncedCopies();

} // namespace kestrum::core
