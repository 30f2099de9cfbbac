// HMAC-SHA-256 over the system's own SHA-256, for data that must be authenticated as well as encrypted.
#pragma once

#include <cstdint>
#include <span>

#include "core/cipher/sha256.h"

namespace kestrum::core {

// The 32-byte tag of message under key; a key longer than one block is hashed first, as the standard says.
void HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message, std::uint8_t* tag);

// Compares two tags in time that does not depend on where they differ.
[[nodiscard]] bool TagsEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

} // namespace kestrum::core
