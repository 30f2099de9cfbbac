/*
 * Keeps INI sections and keys in vectors in the order they were first set, with hash maps from
 * ASCII-lowercased names to vector indices for lookup without regard to case. Set adds or
 * overwrites through these maps, while Get and GetList read through FindSection. Serialize writes
 * everything in stored order with values escaped. Parse splits the text into lines, tracks the
 * current section and feeds each pair back through Set with its value unescaped.
 */
#include "update/common/ini_document.h"

#include "platform/text.h"

namespace kestrum::update {

namespace {

// Without escaping, a line feed inside a value would split it into two lines when the text is
// parsed again; "a\b" is written as "a\\b".
std::string Escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash as the last character is kept as it is, and any other escaped character
        // stands for itself, so "\t" reads back as "t".
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
            continue;
        }
        out += text[i];
    }
    return out;
}

// Section and key names compare without regard to ASCII letter case.
std::u16string Folded(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded) {
        // Only A to Z are folded, so all other letters must match exactly.
        c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    }
    return folded;
}

} // namespace

void IniDocument::Set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    // The map stores the index the section will get on push_back. The first spelling of a name is
    // kept: Set("Main", ...) followed by Set("MAIN", ...) leaves one section named "Main".
    const auto [sectionAt, newSection] = byFoldedSection_.try_emplace(Folded(section), sections_.size());
    if (newSection) {
        sections_.push_back(Section{std::u16string(section), {}, {}});
    }
    Section& target = sections_[sectionAt->second];
    const auto [keyAt, newKey] = target.byFoldedKey.try_emplace(Folded(key), target.entries.size());
    if (newKey) {
        target.entries.push_back(Entry{std::u16string(key), std::u16string(value)});
    } else {
        // Overwriting keeps the key's first spelling and its place in the section.
        target.entries[keyAt->second].value = value;
    }
}

const IniDocument::Section* IniDocument::FindSection(std::u16string_view name) const {
    const auto found = byFoldedSection_.find(Folded(name));
    // The pointer points into sections_ and so is only good until the next Set adds a section.
    return found == byFoldedSection_.end() ? nullptr : &sections_[found->second];
}

std::optional<std::u16string> IniDocument::Get(std::u16string_view section, std::u16string_view key) const {
    const Section* found = FindSection(section);
    if (found == nullptr) {
        return std::nullopt;
    }
    const auto entry = found->byFoldedKey.find(Folded(key));
    if (entry == found->byFoldedKey.end()) {
        return std::nullopt;
    }
    return found->entries[entry->second].value;
}

void IniDocument::SetList(std::u16string_view section, const std::vector<std::u16string>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Only the keys 1 to n are written, and any higher numbers already in the section are left
        // as they are.
        Set(section, platform::FromUtf8(std::to_string(i + 1)), items[i]);
    }
}

std::vector<std::u16string> IniDocument::GetList(std::u16string_view section) const {
    std::vector<std::u16string> items;
    const Section* found = FindSection(section);
    for (std::size_t i = 1; found != nullptr; ++i) {
        // Digit strings are unchanged by folding, so the plain number can be looked up in the
        // folded map.
        const auto entry = found->byFoldedKey.find(platform::FromUtf8(std::to_string(i)));
        if (entry == found->byFoldedKey.end()) {
            break;
        }
        items.push_back(found->entries[entry->second].value);
    }
    return items;
}

std::string IniDocument::Serialize() const {
    std::string out;
    for (const auto& section : sections_) {
        // Section names and keys are written unescaped, and a section without entries is written
        // as its header line alone.
        out += "[" + platform::ToUtf8(section.name) + "]\n";
        for (const auto& entry : section.entries) {
            out += platform::ToUtf8(entry.key) + "=" + Escape(platform::ToUtf8(entry.value)) + "\n";
        }
    }
    return out;
}

IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument document;
    std::u16string section;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed is still handled.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // "[]" sets an empty section name, so the pairs that follow it are skipped until the next
        // header.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = platform::FromUtf8(line.substr(1, line.size() - 2));
            continue;
        }
        const std::size_t equals = line.find('=');
        // Pairs before the first section are skipped. The split is at the first '=', so values may
        // contain '=', and keys are not trimmed ("a = b" has the key "a ").
        if (line.empty() || line.front() == ';' || equals == std::string_view::npos || section.empty()) {
            continue;
        }
        document.Set(section, platform::FromUtf8(line.substr(0, equals)),
                     platform::FromUtf8(Unescape(line.substr(equals + 1))));
    }
    return document;
}

} // namespace kestrum::update
