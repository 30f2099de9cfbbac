// The kernel's cryptographically secure random source.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum::platform {

// Fills all n bytes; false only when the kernel gives no random bytes at all.
[[nodiscard]] bool FillSecureRandom(void* bytes, std::size_t n);

// A number in [0, n), every value equally likely (rejection, no modulo bias); 0 when n is 0 or 1.
// Ends the process when the kernel gives no random bytes, since no caller may go on with a guessable value.
std::uint32_t SecureRandomBelow(std::uint32_t n);

} // namespace kestrum::platform
