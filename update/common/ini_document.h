// INI text of the update tools (the carry-over file, package manifests, product records): "[section]" and
// "key=value" lines in UTF-8.
// Values keep every character: a backslash, a line feed and a carriage return are written escaped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrum::update {

class IniDocument {
public:
    // Replaces a key's value, keeping the order in which sections and keys were first set.
    void Set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    // nullopt when the key is absent, which an empty value is not.
    std::optional<std::u16string> Get(std::u16string_view section, std::u16string_view key) const;
    bool empty() const { return sections_.empty(); }

    // A list kept as the keys "1", "2", ... of a section; reading stops at the first missing number.
    void SetList(std::u16string_view section, const std::vector<std::u16string>& items);
    std::vector<std::u16string> GetList(std::u16string_view section) const;

    std::string Serialize() const;
    // Lines that are neither a section, a "key=value" pair, a note (;) nor blank are ignored.
    static IniDocument Parse(std::string_view text);

private:
    struct Entry {
        std::u16string key;
        std::u16string value;
    };
    struct Section {
        std::u16string name;
        std::vector<Entry> entries;
        std::unordered_map<std::u16string, std::size_t> byFoldedKey;
    };
    const Section* FindSection(std::u16string_view name) const;

    // Looked up by folded name, so that reading a document of n lines takes time in proportion to n.
    std::vector<Section> sections_;
    std::unordered_map<std::u16string, std::size_t> byFoldedSection_;
};

} // namespace kestrum::update
