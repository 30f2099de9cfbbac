// What a key is tested against on a locked file, read once however many keys are tried: the
// digest of the file before R2, and R2 with the encrypted trailer that follows it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/cipher/cipher_context.h"
#include "core/format/format_constants.h"

namespace kestrum::core {

struct KeyCheck {
    std::array<std::uint8_t, kDigestBytes> expected{};
    std::array<std::uint8_t, kRandomBlockBytes + kDigestBytes> tail{};
};

enum [[nodiscard]] ReadKeyCheckResult : int{
    kKeyCheckRead = 0,
    kKeyCheckNotOpened = -1,   // the file cannot be opened
    kKeyCheckReadFailed = -36, // also: shorter than a locked file can be
};

[[nodiscard]] int ReadKeyCheck(const std::u16string& lockedPath, KeyCheck& check);
// The same from a locked file held whole in memory.
[[nodiscard]] int ReadKeyCheck(std::span<const std::uint8_t> locked, KeyCheck& check);

enum [[nodiscard]] TestKeyOnCheckResult : int{
    kKeyOpens = 0, // the key text opens the file the check was read from
    kKeyDoesNotOpen = -1,
    kKeyBlockRefused = -43, // no schedule could be used
};

// The context's decryption schedule is the working area.
[[nodiscard]] int TestKeyOnCheck(CipherContext& context, const KeyCheck& check, const char* keyText);

} // namespace kestrum::core
