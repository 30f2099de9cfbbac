/*
 * Splits key paths into parts and turns names into the little-endian bytes the hive stores. Letter
 * case is folded one unit at a time through FoldUnit, so names that match without regard to case
 * give equal bytes. Utf16ToBytes and FoldedNameBytes share one encoder that takes a per-unit map,
 * so folding and encoding happen in one pass.
 */
#include "platform/registry_names.h"

#include <algorithm>

namespace kestrum::platform {

namespace {

// Folds by fixed offsets: 'A' (0x41) plus 0x20 gives 'a' (0x61), and 0x0400..0x040F move by 0x50
// to 0x0450..0x045F. Every other unit stays as it is, so folding never changes the length.
char16_t FoldUnit(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) ||
        (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) || (c >= 0x0410 && c <= 0x042F) || (c >= 0xFF21 && c <= 0xFF3A)) {
        return static_cast<char16_t>(c + 0x20);
    }
    if (c >= 0x0400 && c <= 0x040F) {
        return static_cast<char16_t>(c + 0x50);
    }
    return c;
}

template <typename UnitMap> std::vector<std::uint8_t> LittleEndianBytes(std::u16string_view text, UnitMap map) {
    std::vector<std::uint8_t> bytes(2 * text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = map(text[i]);
        bytes[2 * i] = static_cast<std::uint8_t>(unit & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(unit >> 8);
    }
    return bytes;
}

} // namespace

std::optional<std::vector<std::u16string_view>> SplitKeyPath(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    if (path.empty()) {
        return parts;
    }
    parts.reserve(1 + std::count(path.begin(), path.end(), u'\\'));
    while (true) {
        const auto separator = path.find(u'\\');
        const std::u16string_view part = path.substr(0, separator);
        // Checked before the push, so u"a\\" fails on its empty second part and no partial list is
        // returned.
        if (part.empty() || part.size() > kMaxRegistryKeyNameUnits) {
            return std::nullopt;
        }
        parts.push_back(part);
        if (separator == std::u16string_view::npos) {
            return parts;
        }
        path.remove_prefix(separator + 1);
    }
}

std::u16string FoldRegistryName(std::u16string_view name) {
    std::u16string folded(name);
    for (auto& unit : folded) {
        unit = FoldUnit(unit);
    }
    return folded;
}

std::vector<std::uint8_t> Utf16ToBytes(std::u16string_view text) {
    return LittleEndianBytes(text, [](char16_t unit) { return unit; });
}

std::vector<std::uint8_t> FoldedNameBytes(std::u16string_view name) {
    return LittleEndianBytes(name, FoldUnit);
}

std::u16string BytesToUtf16(const std::vector<std::uint8_t>& bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return text;
}

} // namespace kestrum::platform
