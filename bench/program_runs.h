// The operations as the programs run them with the default settings: the lock and unlock of an item
// with the delete that follows them, and the change of group, under a progress host that runs the
// worker on a thread of its own and a user interface that answers no question.
#pragma once

#include <string>

namespace kestrum::bench {

// The two groups of the runs, in the group table; the items are locked with the first.
extern const char* const kFirstGroup;
extern const char* const kSecondGroup;
void AddBenchGroups();

// 0 when the operation succeeded; otherwise its code, after a line on stderr for every message the
// operation wanted to show.
[[nodiscard]] int LockAsProgram(const std::u16string& source, const char* groupId);
[[nodiscard]] int UnlockAsProgram(const std::u16string& locked);
[[nodiscard]] int ChangeGroupAsProgram(const std::u16string& locked, const char* groupId);

} // namespace kestrum::bench
