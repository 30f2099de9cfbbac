// The plain text of the ignore list: UTF-16LE with a byte-order mark, one extension a line, each
// line ending in CR LF, as the list has always been written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::core::settings {

// The longest entry the add dialog lets through; a longer line in a list is left out when read.
inline constexpr std::size_t kMaxExtensionUnits = 254;

[[nodiscard]] std::vector<std::uint8_t> EncodeIgnoreListText(const std::vector<std::u16string>& extensions);

// Reads as a text-mode UTF-16LE stream: a leading byte-order mark is skipped, CR LF reads as one
// line end, a lone CR stays a character, an odd last byte and the text after the last line end are
// dropped. A line that is longer than kMaxExtensionUnits or that no extension can hold
// (IsValidExtensionEntry; the empty line excepted) is left out.
[[nodiscard]] std::vector<std::u16string> DecodeIgnoreListText(const std::vector<std::uint8_t>& bytes);

} // namespace kestrum::core::settings
