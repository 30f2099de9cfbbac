// UTF-16 text as the system keeps it in memory, and the UTF-8 form used only at system calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrum::platform {

// A composed path that reaches this many UTF-16 units is refused.
inline constexpr std::size_t kMaxPath = 260;

// Names on this system are bytes, not always UTF-8 (old archives, network shares): each byte that is no
// UTF-8 is carried as the lone surrogate U+DC80-U+DCFF and turned back into the same byte here, so such a
// name leads back to its item. Any other unpaired surrogate becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
// Each byte of an invalid UTF-8 sequence becomes U+DC00 + the byte (U+DC80-U+DCFF).
std::u16string FromUtf8(std::string_view text);

// True for a unit that stands for such a byte.
inline bool IsEscapedByte(char16_t unit) {
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

} // namespace kestrum::platform
