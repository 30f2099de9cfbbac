// Turns a key text (group ID, backup password, built-in passphrase) into a 32-byte AES key.
#pragma once

#include <cstdint>

namespace kestrum::core {

inline constexpr int kKeyTextMaxCharacters = 64;

// Packs the 6-bit values of the 62 symbols 0-9, A-Z, a-z, four to three bytes, first symbol in
// the low bits, into key (32 bytes, zeroed by the caller). Other characters write nothing but
// take their position; at the fourth position of a group they keep the byte offset, so the next
// group lands on the same three bytes. Stops at the zero byte or after 64 characters; bits past
// byte 31 are dropped.
void KeyFromText(std::uint8_t* key, const char* text);

} // namespace kestrum::core
