/*
 * Compares paths as strings after canonicalising them, folding only ASCII letter case. Containment
 * is a prefix test on canonical paths ending in a slash. TouchesDataFolder combines equality and
 * containment in both directions against the data folder.
 */
#include "core/engine/engine_paths.h"

#include <filesystem>
#include <system_error>

#include "platform/dir_listing.h"
#include "platform/folders.h"
#include "platform/path.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

// Only A to Z are folded; other units, non-ASCII letters included, must match exactly.
char16_t FoldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

} // namespace

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
    }
    return true;
}

bool HasExtension(std::u16string_view path, std::u16string_view extension) {
    return EqualsIgnoringCase(platform::FindExtension(path), extension);
}

std::u16string CanonicalPath(const std::u16string& path) {
    const std::filesystem::path native(platform::ToUtf8(path));
    std::error_code error;
    // When weakly_canonical fails, the fallback makes the path absolute and removes "." and "..".
    // Links are not resolved on that path.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(native, error);
    if (error) {
        canonical = std::filesystem::absolute(native, error).lexically_normal();
    }
    std::u16string text = platform::FromUtf8(canonical.string());
    // The trailing slash is stripped so "/a/b/" equals "/a/b", but size greater than 1 keeps the
    // root "/" intact.
    while (text.size() > 1 && text.back() == u'/') {
        text.pop_back();
    }
    return text;
}

bool IsSameItem(const std::u16string& a, const std::u16string& b) {
    return EqualsIgnoringCase(CanonicalPath(a), CanonicalPath(b));
}

bool IsBelow(const std::u16string& path, const std::u16string& folder) {
    const std::u16string p = CanonicalPath(path);
    std::u16string f = CanonicalPath(folder);
    // The slash stops a sibling prefix from matching. With folder "/a/b", "/a/b/c" is below,
    // "/a/bc" is not, and "/a/b" itself fails the size test.
    if (f.empty() || f.back() != u'/') {
        f.push_back(u'/');
    }
    return p.size() > f.size() && EqualsIgnoringCase(std::u16string_view(p).substr(0, f.size()), f);
}

bool TouchesDataFolder(const std::u16string& path) {
    const std::u16string data = platform::KestrumDataFolder();
    // The last test catches a path that holds the data folder, such as its parent.
    return IsSameItem(path, data) || IsBelow(path, data) || IsBelow(data, path);
}

bool IsLinkAtName(const std::u16string& path) {
    return platform::ItemKind(path) == platform::EntryKind::Link;
}

std::u16string WithoutExtension(std::u16string_view path) {
    // Cuts off as many units as FindExtension returns; an empty extension leaves the path whole.
    return std::u16string(path.substr(0, path.size() - platform::FindExtension(path).size()));
}

} // namespace kestrum::core
