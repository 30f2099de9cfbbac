#include "core/archive/entry_name.h"

#include <algorithm>

#include "core/archive/zip_conventions.h"
#include "platform/code_page.h"

namespace kestrum::core::zip {

namespace {

bool IsSlash(char16_t c) {
    return c == u'/' || c == u'\\';
}

// Whether a character that the OEM code page lacks lies after the first separator. The name is
// converted with "?" for those characters and read back; scanning the characters, not the bytes,
// keeps a trail byte from passing for a separator or a wild card.
bool ConvertedBelowTop(std::u16string_view name) {
    std::string questioned;
    // A character that does not fit comes back as '?', which is what the scan looks for.
    (void)platform::ToOem(name, '?', questioned);
    std::u16string readBack;
    (void)platform::FromOem(questioned, readBack);
    bool seenSeparator = false;
    for (const char16_t c : readBack) {
        if (IsSlash(c)) {
            seenSeparator = true;
        } else if (ClassifyPathChar(c) != PathCharClass::Valid && seenSeparator) {
            return true;
        }
    }
    return false;
}

} // namespace

PathCharClass ClassifyPathChar(char16_t c) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == u'"' || c == u'<' || c == u'>' || c == u'|' ||
        c == 0xFFFD) {
        return PathCharClass::Invalid;
    }
    if (c == u'*' || c == u'?') {
        return PathCharClass::Wild;
    }
    if (c == u'/' || c == u'\\' || c == u':') {
        return PathCharClass::Separator;
    }
    return PathCharClass::Valid;
}

void StripLeadingParts(std::u16string& name) {
    for (;;) {
        if (!name.empty() && IsSlash(name.front())) {
            name.erase(0, 1);
            continue;
        }
        std::size_t cut = std::u16string::npos;
        for (std::size_t i = 0; i + 3 < name.size(); ++i) {
            if (IsSlash(name[i]) && name[i + 1] == u'.' && name[i + 2] == u'.' && IsSlash(name[i + 3])) {
                cut = i + 4;
                break;
            }
        }
        if (cut == std::u16string::npos) {
            return;
        }
        name.erase(0, cut);
    }
}

ArchiveResult ToStoredName(std::u16string_view name, bool folder, StoredName& out) {
    if (name.empty()) {
        return ArchiveResult::BadArgument;
    }
    std::u16string slashed(name);
    std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
    std::string bytes;
    const auto converted = platform::ToOem(slashed, '_', bytes, kMaxEntryNameBytes);
    if (converted.unsupported) {
        return ArchiveResult::BadArgument;
    }
    if (converted.doesNotFit) {
        return ArchiveResult::NameTooLong;
    }
    const bool marked = converted.usedDefault && ConvertedBelowTop(slashed);
    if (folder && bytes.back() != '/') {
        if (bytes.size() >= kMaxEntryNameBytes) {
            return ArchiveResult::NameTooLong;
        }
        bytes += '/';
    }
    out.bytes = std::move(bytes);
    out.converted = marked;
    return marked ? ArchiveResult::NameConverted : ArchiveResult::Ok;
}

ArchiveResult FromStoredName(std::string_view stored, ReadName& out) {
    std::u16string name;
    if (platform::FromOem(stored, name) == platform::FromCodePageResult::kUnsupported ||
        name.size() > kMaxEntryNameBytes) {
        return ArchiveResult::Corrupt;
    }
    bool seenSeparator = false;
    bool changed = false;
    for (char16_t& c : name) {
        if (IsSlash(c)) {
            seenSeparator = true;
        } else if (ClassifyPathChar(c) != PathCharClass::Valid) {
            c = u'_';
            changed = changed || seenSeparator;
        }
    }
    StripLeadingParts(name);
    std::replace(name.begin(), name.end(), u'\\', u'/');
    out.name = std::move(name);
    out.changed = changed;
    return ArchiveResult::Ok;
}

std::u16string CollisionForm(std::u16string_view name) {
    std::string bytes;
    // Characters that do not fit become '_', the form names are compared in.
    (void)platform::ToOem(name, '_', bytes);
    std::u16string form;
    (void)platform::FromOem(bytes, form);
    for (char16_t& c : form) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return form;
}

} // namespace kestrum::core::zip
