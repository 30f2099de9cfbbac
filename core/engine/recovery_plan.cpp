#include "core/engine/recovery_plan.h"

#include <algorithm>

#include "platform/path.h"
#include "platform/text.h"

namespace kestrum::core {

namespace {

// Absolute, no empty, "." or ".." part, no NUL, within the path limit: a name that means what it says.
[[nodiscard]] bool IsSoundPath(std::u16string_view path) {
    if (path.size() < 2 || path.size() >= platform::kMaxPath || path.front() != u'/' ||
        path.find(u'\0') != std::u16string_view::npos) {
        return false;
    }
    for (std::size_t start = 1; start <= path.size();) {
        const std::size_t end = std::min(path.find(u'/', start), path.size());
        const std::u16string_view part = path.substr(start, end - start);
        if (part.empty() || part == u"." || part == u"..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

[[nodiscard]] bool IsHiddenBeside(std::u16string_view name, std::u16string_view item) {
    const std::u16string_view file = platform::FindFileName(name);
    return IsSoundPath(name) && IsSoundPath(item) && platform::FindFolder(name) == platform::FindFolder(item) &&
           file.size() > kJobHiddenPrefix.size() && file.starts_with(kJobHiddenPrefix) &&
           platform::FindFileName(item) != file;
}

[[nodiscard]] bool IsInside(std::u16string_view name, const std::u16string& folder) {
    return !folder.empty() && IsSoundPath(name) && name.size() > folder.size() + 1 && name.starts_with(folder) &&
           name[folder.size()] == u'/';
}

} // namespace

JournalRecord SweepableRecord(const JournalRecord& record, const std::u16string& work, const std::u16string& zip) {
    JournalRecord kept;
    kept.kind = record.kind;
    kept.owner = record.owner;
    kept.note = record.note;
    kept.item = IsSoundPath(record.item) ? record.item : std::u16string();
    if (IsHiddenBeside(record.aside, kept.item)) {
        kept.aside = record.aside;
        kept.asideIdentity = record.asideIdentity;
    }
    if (IsHiddenBeside(record.removing, kept.item)) {
        kept.removing = record.removing;
        kept.removingDevice = record.removingDevice;
        kept.removingInode = record.removingInode;
    }
    for (const JournalTemporary& temporary : record.temporaries) {
        if (IsHiddenBeside(temporary.path, kept.item) || IsInside(temporary.path, work) ||
            IsInside(temporary.path, zip)) {
            kept.temporaries.push_back(temporary);
        }
    }
    return kept;
}

} // namespace kestrum::core
