// Password bytes as the member and backup password dialogs give them: the typed text in the thread
// code page, zero-filled.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kestrum::app {

// Fills `out` with the text's thread-code-page form and zeros after it. A text that would be cut,
// holds a zero character, or has a character the code page lacks would key something else than what
// was typed: false then, with `out` all zero.
bool ToPasswordBytes(std::u16string_view typed, std::span<std::uint8_t> out);

} // namespace kestrum::app
