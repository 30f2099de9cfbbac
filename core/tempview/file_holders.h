// Whether a file is held open: looked up among the open descriptors of the user's processes
// (/proc/<pid>/fd), which is what a viewer that keeps its document open leaves behind.
#pragma once

#include <string>

namespace kestrum::core {

// True when a process other than this one has the file open. The file is matched by device and
// inode, so a rename does not hide it; processes whose descriptors cannot be read are skipped.
bool IsFileOpenElsewhere(const std::u16string& path);

// True when a process other than this one works in the folder (its current folder) or has it open:
// a viewer that handed the file on may still be busy with it.
bool IsFolderInUseElsewhere(const std::u16string& folder);

} // namespace kestrum::core
