/*
 * Splits a path by scanning back from its end. NameStart finds where the last component begins and
 * ExtensionStart finds where its extension begins, and the four public functions cut the path at
 * those two offsets, so their results always agree with one another.
 */
#include "platform/path.h"

namespace kestrum::platform {

namespace {

std::size_t NameStart(std::u16string_view path) {
    const auto slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? 0 : slash + 1;
}

std::size_t ExtensionStart(std::u16string_view name) {
    // Without this, rfind would turn ".." into name "." with extension ".", and "." into an empty
    // name with extension ".".
    if (name == u"." || name == u"..") {
        return name.size();
    }
    const auto dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? name.size() : dot;
}

} // namespace

std::optional<PathParts> SplitPath(std::u16string_view path) {
    const auto nameStart = NameStart(path);
    const auto last = path.substr(nameStart);
    const auto dot = ExtensionStart(last);
    PathParts parts;
    parts.folder = path.substr(0, nameStart);
    parts.name = last.substr(0, dot);
    parts.extension = last.substr(dot);
    // Each part is checked on its own: a 300-unit folder fails even when the name and extension
    // are short.
    if (parts.folder.size() > kMaxSplitPart || parts.name.size() > kMaxSplitPart ||
        parts.extension.size() > kMaxSplitPart) {
        return std::nullopt;
    }
    return parts;
}

std::u16string_view FindFileName(std::u16string_view path) {
    return path.substr(NameStart(path));
}

std::u16string_view FindExtension(std::u16string_view path) {
    const auto name = FindFileName(path);
    return name.substr(ExtensionStart(name));
}

std::u16string_view FindFolder(std::u16string_view path) {
    return path.substr(0, NameStart(path));
}

} // namespace kestrum::platform
