// The whitening transform on a buffer that starts on a 32-byte chunk boundary, a word at a time:
// every chunk on its own, its first 16-bit word XORed with the start word and each later word with
// the plain word before it; a last chunk of 1 to 31 bytes follows the byte rule.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum::core::detail {

void WhitenChunks(std::uint8_t* data, std::size_t length);
void UnWhitenChunks(std::uint8_t* data, std::size_t length);

} // namespace kestrum::core::detail
