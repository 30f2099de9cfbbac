// What an item path names (a locked file or folder, a member key, another file, a folder) and how a set
// of dropped paths divides into locked and plain items.
#pragma once

#include <string_view>

#include "app/command_line/command_line_info.h"

namespace kestrum::app {

enum PathKindResult : int {
    kPathUnsplittable = -1, // the path cannot be split into folder, name and extension
    kPathLockedFile = 1,    // ".kvt"
    kPathLockedFolder = 2,  // ".kvc"
    kPathMemberKey = 3,     // ".tam"
    kPathOtherFile = 4,
    kPathFolder = 5, // also a path whose attributes cannot be read
};

// The folder test comes first, so a folder named like a locked file is a folder; extensions are
// compared without regard to letter case.
int PathKind(std::u16string_view path);

// By its name alone (".kvt" or ".kvc", any case), whether it exists or not.
bool CountsAsLocked(std::u16string_view path);

// A path that fits the 260-unit path buffer with its terminator. Longer paths are never cut short,
// since a shortened path names some other item.
bool FitsPathBuffer(std::u16string_view path);

enum ClassifyItemsResult : int {
    kNoItems = -1,
    kAllPlain = 0,
    kAllLocked = 1,
    kMixedItems = 2,
    kOneItem = 4,
};

// By pathList: none, exactly one, or several that are all plain, all locked or mixed (CountsAsLocked).
int ClassifyItems(const CKestrumCommandLineInfo& commandLine);

} // namespace kestrum::app
