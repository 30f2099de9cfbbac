/*
 * Every append builds its result in a copy, and Commit assigns it only when it is short enough, so
 * a refused append leaves the caller's path untouched.
 */
#include "core/fs/path_append.h"

#include <algorithm>

#include "platform/text.h"

namespace kestrum::core {

namespace {

// The caller's path changes only when the whole result stays under the limit.
int Commit(std::u16string& path, std::u16string&& result) {
    // A result of exactly kMaxPath units is refused as well.
    if (result.size() >= platform::kMaxPath) {
        return kAppendPathRefused;
    }
    path = std::move(result);
    return kAppendPathDone;
}

} // namespace

int AppendPath(std::u16string& path, std::u16string_view more) {
    // Example: "a/" with "//b" gives "a/b"; a `more` made only of slashes adds no separator.
    while (!more.empty() && more.front() == u'/') {
        more.remove_prefix(1);
    }
    std::u16string result = path;
    if (!result.empty() && result.back() != u'/' && !more.empty()) {
        result += u'/';
    }
    result.append(more);
    return Commit(path, std::move(result));
}

int AppendPathText(std::u16string& path, std::u16string_view text) {
    return Commit(path, path + std::u16string(text));
}

int AppendPathChars(std::u16string& path, std::u16string_view text, std::size_t count) {
    return AppendPathText(path, text.substr(0, std::min(count, text.size())));
}

} // namespace kestrum::core
