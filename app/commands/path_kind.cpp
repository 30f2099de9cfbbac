/*
 * Sorts item paths by what they name, for the commands that lock, unlock or sort dropped items.
 * PathKind splits the path, reads the folder attribute and only then compares the extension.
 * CountsAsLocked and ClassifyItems go by the extension from FindExtension alone and read no
 * attributes.
 */
#include "app/commands/path_kind.h"

#include <algorithm>
#include <string>

#include "platform/file_attributes.h"
#include "platform/path.h"
#include "platform/text.h"

namespace kestrum::app {

namespace {

char16_t LowerAscii(char16_t c) {
    // Folds only A to Z; any other character, accented letters among them, is compared as it is.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameExtension(std::u16string_view a, std::u16string_view b) {
    // Example: ".KVT" and ".kvt" match, while ".kvtx" fails on length before any character is
    // compared.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char16_t x, char16_t y) { return LowerAscii(x) == LowerAscii(y); });
}

} // namespace

int PathKind(std::u16string_view path) {
    const auto parts = platform::SplitPath(path);
    if (!parts) {
        return kPathUnsplittable;
    }
    // A path whose attributes cannot be read answers all bits set, the folder bit among them.
    if ((platform::GetFileAttributes(std::u16string(path)) & platform::kFileAttributeDirectory) != 0) {
        return kPathFolder;
    }
    if (SameExtension(parts->extension, u".kvt")) {
        return kPathLockedFile;
    }
    if (SameExtension(parts->extension, u".kvc")) {
        return kPathLockedFolder;
    }
    if (SameExtension(parts->extension, u".tam")) {
        return kPathMemberKey;
    }
    return kPathOtherFile;
}

bool CountsAsLocked(std::u16string_view path) {
    const std::u16string_view extension = platform::FindExtension(path);
    return SameExtension(extension, u".kvt") || SameExtension(extension, u".kvc");
}

bool FitsPathBuffer(std::u16string_view path) {
    // The strict less-than leaves room for the terminator: with a 260-unit buffer, a path of 259
    // units fits and one of 260 does not.
    return path.size() < platform::kMaxPath;
}

int ClassifyItems(const CKestrumCommandLineInfo& commandLine) {
    const auto& paths = commandLine.pathList;
    if (paths.empty()) {
        return kNoItems;
    }
    if (paths.size() == 1) {
        return kOneItem;
    }
    // Example: three paths, two of them ending in ".kvc", give locked 2, which is neither 0 nor 3,
    // so the result is kMixedItems.
    const auto locked = static_cast<std::size_t>(std::count_if(paths.begin(), paths.end(), CountsAsLocked));
    if (locked == 0) {
        return kAllPlain;
    }
    return locked == paths.size() ? kAllLocked : kMixedItems;
}

} // namespace kestrum::app
