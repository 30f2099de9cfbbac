// Data protection for the current user: bytes sealed with a key that only this account holds, so that a
// secret can rest in a file without being readable by anyone else or changed unnoticed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum::core {

enum [[nodiscard]] ProtectResult : int{
    kProtectDone = 0,
    kProtectNoKey = -1,   // the user's key file cannot be read or made
    kProtectRefused = -2, // damaged or changed data, or data sealed for another user or with another key
};

inline constexpr std::size_t kProtectKeyBytes = 32;
using ProtectKey = std::array<std::uint8_t, kProtectKeyBytes>;

// Overwrites a secret's bytes so that they do not linger after use; an empty buffer holds nothing.
void WipeSecret(std::vector<std::uint8_t>& bytes);

// Where the user's key lives: a folder of its own (0700) in the application-data tree, outside the
// program's data folder, which removing the program deletes.
[[nodiscard]] std::u16string ProtectKeyPath();

// Reads the user's key, making it from the secure random source at the first use. The file must be a
// plain file of this user with no access for others, exactly 32 bytes; anything else is refused.
[[nodiscard]] int LoadProtectKey(ProtectKey& key);

// Seals with the user's key, bound to the user's SID text.
[[nodiscard]] int ProtectData(std::span<const std::uint8_t> plain, std::vector<std::uint8_t>& sealed);
[[nodiscard]] int UnprotectData(std::span<const std::uint8_t> sealed, std::vector<std::uint8_t>& plain);

// The same with a given key and user: "KDP1", a random IV, AES-256-CBC with PKCS#7 padding, then an
// HMAC-SHA-256 tag over all before it. Both keys are derived from the key and the user text.
[[nodiscard]] int SealForUser(const ProtectKey& key, std::u16string_view user, std::span<const std::uint8_t> plain,
                              std::vector<std::uint8_t>& sealed);
// plain is left empty unless kProtectDone.
[[nodiscard]] int OpenForUser(const ProtectKey& key, std::u16string_view user, std::span<const std::uint8_t> sealed,
                              std::vector<std::uint8_t>& plain);

} // namespace kestrum::core
