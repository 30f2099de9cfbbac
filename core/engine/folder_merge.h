// Moving an unpacked tree into a folder that exists already, item by item: each file replaces the
// one of its name whole (by rename) or not at all, so an interruption leaves old and new files
// but never a partial one.
#pragma once

#include <string>

#include "platform/tree_walker.h"

namespace kestrum::core {

// Moves everything below the open folder `from` into the folder `into`, both walked by descriptor: a
// link in `into`, at its name included, is never followed. A file replaces a file of its name unless
// that one is read-only; a folder merges into a folder of its name that this user owns or moves whole
// when the name is free; a link, an item of the other kind or another user's folder in the way is
// left as it is. What could not be placed stays in `from`. False when anything stayed, and when
// `into` belongs to another user.
[[nodiscard]] bool MergeFolderInto(const platform::Folder& from, const std::u16string& into);

// The item at path, not followed if it is a link, is a folder another user owns: files moved into it
// would be that user's to read and move away, so nothing is merged into it.
[[nodiscard]] bool IsFolderOfAnotherUser(const std::u16string& path);

} // namespace kestrum::core
