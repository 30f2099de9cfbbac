// New group IDs: random key texts over 0-9, A-Z and a-y from the secure random source.
#pragma once

#include <cstddef>
#include <span>

namespace kestrum::core {

inline constexpr std::size_t kMadeGroupIdCharacters = 43;

// 43 characters and a terminating zero. A new group keeps the first 42 of them.
void MakeGroupId(std::span<char16_t, kMadeGroupIdCharacters + 1> out);

} // namespace kestrum::core
