// Composing paths under the 260-unit rule: an append that would reach 260 units is refused and the
// caller's path is left exactly as it was; nothing is ever truncated.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrum::core {

enum [[nodiscard]] AppendPathResult : int{
    kAppendPathRefused = 0,
    kAppendPathDone = 1,
};

// Joins with exactly one '/' between the parts (none added to an empty path), dropping the leading
// '/'s of `more`. A plain join: "." and ".." stay as written.
[[nodiscard]] int AppendPath(std::u16string& path, std::u16string_view more);
// Appends `text` as it stands, with no separator.
[[nodiscard]] int AppendPathText(std::u16string& path, std::u16string_view text);
// Appends at most `count` units of `text`, as they stand.
[[nodiscard]] int AppendPathChars(std::u16string& path, std::u16string_view text, std::size_t count);

} // namespace kestrum::core
