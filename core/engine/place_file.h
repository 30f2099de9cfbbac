// Putting a finished file in place of a target without ever overwriting the old item in place:
// the old item waits under a hidden temporary name in its own folder until the copy has
// succeeded, and comes back under its own name and attributes when it fails.
#pragma once

#include <string>
#include <string_view>

namespace kestrum::core {

enum PlaceFileResult : int {
    kPlaceFileDone = 0,
    kPlaceFileFailed = -30, // the old item, if any, is back as it was
};

enum class OldAttributes {
    Drop,    // the new file keeps its own attributes
    Restore, // the new file gets the old item's attributes (a locked file written back)
};

// Copies `finished` to `target` and deletes `finished` after a successful copy. An existing
// target (a file or a folder) is moved to <folder>/<hiddenPrefix><random> first (".KSE" for a
// lock, ".KSV" for a temporary view written back) and deleted once the copy is in place; when
// the copy fails, whatever the copy left at the target is removed and the old item moved back.
int PlaceFileCopy(const std::u16string& finished, const std::u16string& target, std::u16string_view hiddenPrefix,
                  OldAttributes attributes);

// Clears read-only and deletes a file, or deletes a folder as a tree; true when nothing remains.
bool RemoveItem(const std::u16string& path);

} // namespace kestrum::core
