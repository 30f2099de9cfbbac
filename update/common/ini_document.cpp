#include "update/common/ini_document.h"

#include "platform/text.h"

namespace kestrum::update {

namespace {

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
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
            continue;
        }
        out += text[i];
    }
    return out;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

void IniDocument::Set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    for (auto& entry : entries_) {
        if (SameName(entry.section, section) && SameName(entry.key, key)) {
            entry.value = value;
            return;
        }
    }
    // A new key joins the last run of its section, so each section is written once.
    auto at = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (SameName(it->section, section)) {
            at = it + 1;
        }
    }
    entries_.insert(at, Entry{std::u16string(section), std::u16string(key), std::u16string(value)});
}

std::optional<std::u16string> IniDocument::Get(std::u16string_view section, std::u16string_view key) const {
    for (const auto& entry : entries_) {
        if (SameName(entry.section, section) && SameName(entry.key, key)) {
            return entry.value;
        }
    }
    return std::nullopt;
}

void IniDocument::SetList(std::u16string_view section, const std::vector<std::u16string>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        Set(section, platform::FromUtf8(std::to_string(i + 1)), items[i]);
    }
}

std::vector<std::u16string> IniDocument::GetList(std::u16string_view section) const {
    std::vector<std::u16string> items;
    for (std::size_t i = 1;; ++i) {
        auto item = Get(section, platform::FromUtf8(std::to_string(i)));
        if (!item) {
            return items;
        }
        items.push_back(std::move(*item));
    }
}

std::string IniDocument::Serialize() const {
    std::string out;
    const std::u16string* section = nullptr;
    for (const auto& entry : entries_) {
        if (section == nullptr || !SameName(*section, entry.section)) {
            out += "[" + platform::ToUtf8(entry.section) + "]\n";
            section = &entry.section;
        }
        out += platform::ToUtf8(entry.key) + "=" + Escape(platform::ToUtf8(entry.value)) + "\n";
    }
    return out;
}

IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument document;
    std::u16string section;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = platform::FromUtf8(line.substr(1, line.size() - 2));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == ';' || equals == std::string_view::npos || section.empty()) {
            continue;
        }
        document.Set(section, platform::FromUtf8(line.substr(0, equals)),
                     platform::FromUtf8(Unescape(line.substr(equals + 1))));
    }
    return document;
}

} // namespace kestrum::update
