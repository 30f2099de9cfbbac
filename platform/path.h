// Splitting a UTF-16 path into folder, name and extension, and finding its name and extension.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrum::platform {

struct PathParts {
    std::u16string drive;     // always empty: this system has no drive letters
    std::u16string folder;    // everything up to and including the last '/', empty when there is none
    std::u16string name;      // the last component without its extension
    std::u16string extension; // from the last '.' of the last component, dot included, else empty
};

// Each part of a split must fit a 256-unit buffer with its terminator, so a part of 256 units or more
// makes the split fail.
inline constexpr std::size_t kMaxSplitPart = 255;

// A last component that starts with its only '.', such as ".profile", has an empty name and the whole
// component as extension, as the lock target rules expect. "." and ".." are names without extension.
std::optional<PathParts> SplitPath(std::u16string_view path);

// The last component: the text after the last '/' (the whole path when it has none).
std::u16string_view FindFileName(std::u16string_view path);

// The extension of the last component with its dot, as SplitPath gives it; empty when there is none.
std::u16string_view FindExtension(std::u16string_view path);

// The folder part up to and including the last '/', empty when there is none.
std::u16string_view FindFolder(std::u16string_view path);

} // namespace kestrum::platform
