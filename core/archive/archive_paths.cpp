/*
 * Path text for the archive code, worked out without the file system except in ResolvedWithin.
 * CanonicalPath splits on '/' and folds the steps; ParentFolder, LiesWithin and
 * AbsoluteCanonicalPath are built on it. ResolvedWithin instead compares realpath's results.
 */
#include "core/archive/archive_paths.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include <unistd.h>

#include "platform/text.h"

namespace kestrum::core::zip {

namespace {

// Compares canonical forms only. The check for '/' right after the prefix keeps "/a/bc" from lying
// within "/a/b". The root is handled apart because "/" followed by another '/' would never match.
bool Within(std::u16string_view path, std::u16string_view folder) {
    if (folder == u"/") {
        return !path.empty() && path.front() == u'/';
    }
    return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == u'/');
}

std::u16string Resolved(const std::u16string& path) {
    // realpath with a null buffer allocates its result, which free releases through the
    // unique_ptr. A path that does not exist gives the empty string.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(platform::ToUtf8(path).c_str(), nullptr),
                                                         &std::free);
    return resolved ? platform::FromUtf8(resolved.get()) : std::u16string();
}

} // namespace

std::u16string AbsoluteCanonicalPath(std::u16string_view path) {
    if (!path.empty() && path.front() == u'/') {
        return CanonicalPath(path);
    }
    // getcwd(nullptr, 0) allocates a buffer of the needed size. When it fails, the relative path
    // is still made canonical rather than rejected.
    std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
    if (!current) {
        return CanonicalPath(path);
    }
    return CanonicalPath(platform::FromUtf8(current.get()) + u"/" + std::u16string(path));
}

std::u16string CanonicalPath(std::u16string_view path) {
    const bool absolute = !path.empty() && path.front() == u'/';
    std::vector<std::u16string_view> steps;
    std::size_t start = 0;
    // The <= reads the step after the last '/'. "a/b/" gives "a", "b" and then an empty step,
    // which is dropped.
    while (start <= path.size()) {
        std::size_t end = path.find(u'/', start);
        if (end == std::u16string_view::npos) {
            end = path.size();
        }
        const std::u16string_view step = path.substr(start, end - start);
        // For example, relative "a/../../b" gives "../b", since the second ".." has nothing to
        // pop. Absolute "/../b" gives "/b", because nothing lies above the root.
        if (step == u"..") {
            if (!steps.empty() && steps.back() != u"..") {
                steps.pop_back();
            } else if (!absolute) {
                steps.push_back(step);
            }
        } else if (!step.empty() && step != u".") {
            steps.push_back(step);
        }
        start = end + 1;
    }
    std::u16string out = absolute ? u"/" : u"";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) {
            out += u'/';
        }
        out += steps[i];
    }
    if (out.empty()) {
        out = u".";
    }
    return out;
}

// Appends "/.." and folds it: "/x" gives "/", "name" gives ".", and "../a" gives "..".
std::u16string ParentFolder(std::u16string_view path) {
    std::u16string joined(path);
    joined += u"/..";
    return CanonicalPath(joined);
}

bool LiesWithin(std::u16string_view path, std::u16string_view folder) {
    return Within(CanonicalPath(path), CanonicalPath(folder));
}

bool ResolvedWithin(const std::u16string& inner, const std::u16string& outer) {
    const std::u16string resolvedInner = Resolved(inner);
    const std::u16string resolvedOuter = Resolved(outer);
    return !resolvedInner.empty() && !resolvedOuter.empty() && Within(resolvedInner, resolvedOuter);
}

} // namespace kestrum::core::zip
