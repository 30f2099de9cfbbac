// The drop-files form of a selection: a list of full paths that DragQueryFileW counts and fetches, and a
// data object that hands such a list out for CF_HDROP, as a file manager gives its selection to a handler.
#pragma once

#include <string>
#include <vector>

#include "platform/com/interfaces.h"

namespace kestrum::platform::com {

class DropFileList {
public:
    explicit DropFileList(std::vector<std::u16string> paths) : paths_(std::move(paths)) {}
    const std::vector<std::u16string>& paths() const { return paths_; }

private:
    std::vector<std::u16string> paths_;
};

inline constexpr UINT kDragQueryCount = 0xFFFFFFFF;

// file kDragQueryCount: the number of paths. Otherwise the length of path `file` in units without its
// terminator when buffer is null, else the units copied: at most cch - 1 of them, then a terminator. 0 for
// a file index past the end or a zero cch.
UINT DragQueryFileW(HDROP drop, UINT file, char16_t* buffer, UINT cch);

// Frees what the medium holds and empties it.
void ReleaseStgMedium(STGMEDIUM* medium);

// A data object of these paths with one reference, which its final Release frees.
IDataObject* CreatePathDataObject(std::vector<std::u16string> paths);

} // namespace kestrum::platform::com
