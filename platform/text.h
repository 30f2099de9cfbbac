// UTF-16 text as the system keeps it in memory, and the UTF-8 form used only at system calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrum::platform {

// A composed path that reaches this many UTF-16 units is refused.
inline constexpr std::size_t kMaxPath = 260;

// Unpaired surrogates become U+FFFD; they cannot name a file on this system anyway.
std::string ToUtf8(std::u16string_view text);
// Invalid UTF-8 sequences become U+FFFD.
std::u16string FromUtf8(std::string_view text);

} // namespace kestrum::platform
