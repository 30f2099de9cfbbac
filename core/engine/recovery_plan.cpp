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

// A stem the job drew: only such a stem ties a name to the job.
[[nodiscard]] bool IsSoundStem(std::u16string_view stem) {
    return stem.size() == kJobStemCharacters && std::all_of(stem.begin(), stem.end(), [](char16_t c) {
               return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
           });
}

// ".KS", a letter, the job's stem: a name the job made beside the item, never one that merely looks like one.
[[nodiscard]] bool IsHiddenBeside(std::u16string_view name, std::u16string_view item, std::u16string_view stem) {
    const std::u16string_view file = platform::FindFileName(name);
    const std::size_t prefix = kJobHiddenPrefix.size() + 1;
    return IsSoundStem(stem) && IsSoundPath(name) && IsSoundPath(item) &&
           platform::FindFolder(name) == platform::FindFolder(item) && file.size() > prefix + stem.size() &&
           file.starts_with(kJobHiddenPrefix) && file.substr(prefix, stem.size()) == stem &&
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
    kept.stem = record.stem;
    kept.item = IsSoundPath(record.item) ? record.item : std::u16string();
    if (IsHiddenBeside(record.aside, kept.item, record.stem)) {
        kept.aside = record.aside;
        kept.asideIdentity = record.asideIdentity;
    }
    if (IsHiddenBeside(record.removing, kept.item, record.stem)) {
        kept.removing = record.removing;
        kept.removingDevice = record.removingDevice;
        kept.removingInode = record.removingInode;
    }
    for (const JournalTemporary& temporary : record.temporaries) {
        if (IsHiddenBeside(temporary.path, kept.item, record.stem) || IsInside(temporary.path, work) ||
            IsInside(temporary.path, zip)) {
            kept.temporaries.push_back(temporary);
        }
    }
    return kept;
}

} // namespace kestrum::core
