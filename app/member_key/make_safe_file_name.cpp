/*
 * Turns a group name into a file name. MemberKeyFileName appends the suffix, then MakeSafeFileName
 * cuts the result to kSafeFileNameUnits and replaces each unsafe unit with '-'.
 */
#include "app/member_key/make_safe_file_name.h"

namespace kestrum::app {

namespace {

bool IsUnsafeFileNameChar(char16_t c) {
    if (c < 0x20) {
        return true;
    }
    switch (c) {
    case u'*':
    case u'?':
    case u'\\':
    case u'/':
    case u':':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return false;
    }
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

} // namespace

std::u16string MakeSafeFileName(std::u16string_view name) {
    std::u16string safe(name.substr(0, kSafeFileNameUnits));
    // Only after a cut can the last kept unit be a lone high surrogate. It is dropped then, so the
    // result may be 258 units long.
    if (safe.size() < name.size() && !safe.empty() && IsHighSurrogate(safe.back())) {
        safe.pop_back();
    }
    for (char16_t& c : safe) {
        if (IsUnsafeFileNameChar(c)) {
            c = u'-';
        }
    }
    return safe;
}

std::u16string MemberKeyFileName(std::u16string_view groupName) {
    std::u16string name(groupName);
    // The suffix is added before the cut. For example, a group name of 259 units or more loses all
    // of "_group.tam".
    name += u"_group.tam";
    return MakeSafeFileName(name);
}

} // namespace kestrum::app
