// Texts the system keeps as 8-bit bytes in the thread code page (passwords, group names and remarks): taken
// only in a form that reads back as what was typed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrum::ui {

// The text's thread-code-page bytes into `bytes`. False, with `bytes` wiped and empty, when the code page
// lacks a character (it would be stored as '?'), a character is zero (it would end the text early), or the
// bytes would need more than maxBytes.
bool ToExactCodePageText(std::u16string_view text, std::string& bytes,
                         std::optional<std::size_t> maxBytes = std::nullopt);

} // namespace kestrum::ui
