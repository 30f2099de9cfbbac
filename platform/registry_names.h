// Key paths and names of the registry hive: splitting a path and the letter-case folding used to match names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::platform {

inline constexpr std::size_t kMaxRegistryKeyNameUnits = 255;

// The parts of a backslash-separated key path; an empty path is the hive root (no parts). Nothing when a part
// is empty (a leading, trailing or doubled backslash) or longer than kMaxRegistryKeyNameUnits.
std::optional<std::vector<std::u16string_view>> SplitKeyPath(std::u16string_view path);

// Upper and lower case of the Latin, Greek, Cyrillic and fullwidth Latin letters fold to one form, so that
// names differing only in them match.
std::u16string FoldRegistryName(std::u16string_view name);

// UTF-16 units as little-endian bytes and back (an odd last byte is dropped).
std::vector<std::uint8_t> Utf16ToBytes(std::u16string_view text);
// Utf16ToBytes(FoldRegistryName(name)) in one pass: how the hive stores a name for matching.
std::vector<std::uint8_t> FoldedNameBytes(std::u16string_view name);
std::u16string BytesToUtf16(const std::vector<std::uint8_t>& bytes);

} // namespace kestrum::platform
