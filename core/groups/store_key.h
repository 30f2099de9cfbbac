// The key-store key: formed at every load and save from the user's SID text and the stored login
// password, never kept anywhere, so a store opens only for the same account and password.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestrum::core {

inline constexpr std::size_t kStoreKeyBytes = 32;

// The fixed 16-bit value that starts the chain, set at build time by KESTRUM_STORE_KEY_CONSTANT;
// stores written under one value do not open under another.
[[nodiscard]] std::uint16_t StoreKeyConstant();

enum [[nodiscard]] DeriveStoreKeyResult : int{
    kStoreKeyMade = 0,
    kNoStoreKey = -1, // no login password stored, or no SID text
};

// SHA-256 over the chained units of sid followed by password: C[0] = T[0] ^ constant,
// C[i] = T[i-1] ^ T[i], each unit little-endian. An empty sid or password gives kNoStoreKey.
[[nodiscard]] int DeriveStoreKeyFrom(std::u16string_view sid, std::u16string_view password, std::uint16_t constant,
                                     std::span<std::uint8_t, kStoreKeyBytes> key);

// The same from the current user's SID text and the password in Login `pw`.
[[nodiscard]] int DeriveStoreKey(std::span<std::uint8_t, kStoreKeyBytes> key);

enum [[nodiscard]] ReadUserSidTextResult : int{
    kNoSidText = 0,
    kSidTextRead = 1,
};
// The SID text of the current user; on kNoSidText the text is empty.
[[nodiscard]] int ReadUserSidText(std::u16string& sid);

} // namespace kestrum::core
